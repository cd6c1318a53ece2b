/*
 * Turns watch values into a line graph in three steps. Update ages the histories and, when the
 * timer runs out, pushes a new sample at the front of each watch's history. Render scales all
 * histories by one common maximum, builds the line list in vertices_ and queues a copy of it. The
 * queued callback later uploads that copy to a vertex buffer and draws it; its record points back
 * here, so the component must outlive its queued draws. Histories, colours and labels are parallel
 * lists indexed by watch.
 */
#include "engine/diagnostics/DCProfiler.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/diagnostics/DiagnosticWindow.h"
#include "engine/diagnostics/DiagnosticsUI.h"
#include "engine/app/Game.h"
#include "engine/diagnostics/Profiler.h"
#include "engine/graphics/ui/BitmapFont.h"
#include "engine/graphics/ui/BitmapText.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/render/RenderObject.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "engine/graphics/device/VertexBuffer.h"

namespace Talvek {

namespace {

// Line colours of the first watches; later watches repeat them.
const Color PALETTE[] = {{1.0f, 0.3f, 0.3f, 1.0f}, {0.3f, 1.0f, 0.3f, 1.0f}, {0.4f, 0.6f, 1.0f, 1.0f},
                         {1.0f, 1.0f, 0.3f, 1.0f}, {1.0f, 0.4f, 1.0f, 1.0f}, {0.3f, 1.0f, 1.0f, 1.0f},
                         {1.0f, 0.7f, 0.3f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}};
constexpr unsigned PALETTE_SIZE = sizeof(PALETTE) / sizeof(PALETTE[0]);
constexpr unsigned LEADING_VERTICES = 8;
constexpr unsigned LINE_LIST = 2;
constexpr unsigned char GRAPH_LAYER = 2;
constexpr float MARGIN = 20.0f;

std::string watchLabel(unsigned index) {
    if (index < Profiler::EngineWatchCount) {
        return Profiler::PhaseNames[index];
    }
    return "Watch " + std::to_string(index);
}

}  // namespace

DCProfiler::~DCProfiler() { Deinit(); }

void DCProfiler::Init() {
    // Replaces a profiler set before Init, so a caller's own choice has to be made afterwards.
    profiler_ = static_cast<Talvek::Profiler*>(Game::Instance().Profiler());
    font_ = createFont_(true);
    if (MaterialCache() != nullptr) {
        material_ = MaterialCache()->LoadImmediate(DiagnosticsUI::MaterialPath);
    }
    // Labels need the font, so this comes after createFont_; it also labels watches whose
    // histories already exist.
    fitWatches_();
}

void DCProfiler::Deinit() {
    destroyFont_(font_, labels_);
    if (vertexBuffer_ != nullptr) {
        vertexBuffer_->Deinit();
        GraphicsSystem()->DestroyVertexBuffer(vertexBuffer_);
        vertexCapacity_ = 0;
    }
    if (vertexFormat_ != nullptr) {
        GraphicsSystem()->DestroyVertexFormat(vertexFormat_);
    }
    material_ = MaterialCache::Handle();
    histories_.clear();
    freeSamples_.clear();
    // allSamples_ holds each sample, whether it sits in a history or in the free list, so this
    // loop alone frees each one once.
    for (TimeData* sample : allSamples_) {
        delete sample;
    }
    allSamples_.clear();
}

void DCProfiler::Profiler(Talvek::Profiler* profiler) {
    profiler_ = profiler;
    fitWatches_();
}

void DCProfiler::WatchColor(unsigned index, const Color& colour) {
    fitWatches_();
    if (index < colours_.size()) {
        colours_[index] = colour;
    }
}

// Only appends, so existing entries keep their index and their chosen colour; a lower watch count
// removes nothing. Labels wait until font_ exists.
void DCProfiler::fitWatches_() {
    const unsigned count = profiler_ != nullptr ? profiler_->WatchCount() : 0;
    while (histories_.size() < count) {
        histories_.push_back(std::make_unique<History>());
    }
    while (colours_.size() < count) {
        colours_.push_back(PALETTE[colours_.size() % PALETTE_SIZE]);
    }
    while (font_ != nullptr && labels_.size() < count) {
        BitmapText* label = nullptr;
        font_->CreateBitmapText(label);
        label->Alignment(Vector2(0.0f, 0.5f));
        label->Text(watchLabel(static_cast<unsigned>(labels_.size())));
        labels_.push_back(label);
    }
}

DCProfiler::TimeData* DCProfiler::createTimeData_() {
    if (!freeSamples_.empty()) {
        TimeData* sample = freeSamples_.back();
        freeSamples_.pop_back();
        return sample;
    }
    auto* sample = new TimeData;
    allSamples_.push_back(sample);
    return sample;
}

// Returns the sample to the pool without deleting it. It must already be out of its history, since
// createTimeData_ may hand it out again, with its old value and age still in place.
void DCProfiler::destroyTimeData_(TimeData* sample) { freeSamples_.push_back(sample); }

// Only the oldest sample past age 1 stays, so the line can be cut at the graph's edge.
void DCProfiler::ageHistory_(History& history, float dt) {
    // Samples are collected first and removed after the walk, because Remove changes the links
    // being followed.
    static std::vector<TimeData*> expired;
    expired.clear();
    bool newerExpired = false;
    for (TimeData* sample : history) {
        sample->age += dt * AgeRate;
        const bool old = sample->age > 1.0f;
        // The walk runs from newest to oldest, so the first sample past 1 stays and those behind
        // it go: of ages 0.98, 1.01 and 1.03 only 1.03 is removed.
        if (old && newerExpired) {
            expired.push_back(sample);
        }
        newerExpired = old;
    }
    for (TimeData* sample : expired) {
        history.Remove(sample);
        destroyTimeData_(sample);
    }
}

void DCProfiler::Update(float dt) {
    if (profiler_ == nullptr) {
        return;
    }
    fitWatches_();
    for (auto& history : histories_) {
        ageHistory_(*history, dt);
    }
    sampleTimer_ += dt;
    if (sampleTimer_ <= SampleInterval) {
        return;
    }
    // The overshoot is dropped rather than carried over: with updates of 16 ms a sample is taken
    // at every seventh, 112 ms apart.
    sampleTimer_ = 0.0f;
    const std::vector<float>& watches = profiler_->Watches();
    for (unsigned i = 0; i < watches.size(); ++i) {
        TimeData* sample = createTimeData_();
        sample->value = watches[i];
        sample->age = 0.0f;
        histories_[i]->PushFront(sample);
    }
}

// Needs a non-empty history. Heights are value * scale - 1: with a largest value of 20 (scale
// 0.05), 20 lies at 0, the top, and 5 at -0.75. Each segment adds both of its end points, because
// the vertices are drawn in pairs.
void DCProfiler::appendLine_(const History& history, uint32_t colour, float scale) {
    const TimeData* newest = history.Front();
    const float newestY = newest->value * scale - 1.0f;
    vertices_.emplace_back();
    vertices_.back().position = Vector3(0.0f, newestY, 0.0f);
    vertices_.back().colour = colour;
    vertices_.emplace_back();
    vertices_.back().position = Vector3(newest->age, newestY, 0.0f);
    vertices_.back().colour = colour;
    for (const TimeData* sample = newest; sample != history.Back(); sample = sample->next_) {
        const TimeData* older = sample->next_;
        float age = older->age;
        float value = older->value;
        const bool cut = age > 1.0f;
        if (cut) {
            // Finds the value at age 1: between value 4 at age 0.99 and value 8 at age 1.01, t is
            // 0.5 and the line ends at 6. The divisor is positive, as only older is past 1.
            const float t = (1.0f - sample->age) / (older->age - sample->age);
            value = sample->value + (older->value - sample->value) * t;
            age = 1.0f;
        }
        vertices_.emplace_back();
        vertices_.back().position = Vector3(sample->age, sample->value * scale - 1.0f, 0.0f);
        vertices_.back().colour = colour;
        vertices_.emplace_back();
        vertices_.back().position = Vector3(age, value * scale - 1.0f, 0.0f);
        vertices_.back().colour = colour;
        if (cut) {
            break;
        }
    }
}

void DCProfiler::Render() {
    Talvek::RenderQueue* queue = RenderQueue();
    if (profiler_ == nullptr || queue == nullptr) {
        return;
    }
    fitWatches_();
    const Vector2 corner = Window()->WorldPosition();
    const Vector2 graph = Window()->Size() - Vector2(2 * MARGIN, 2 * MARGIN);

    PositionColorVertex origin;
    origin.colour = 0xFFFFFFFFu;
    // Fills an empty list with eight origin vertices; later calls cut the list back to those
    // eight, which nothing overwrites, and so discard the previous lines.
    vertices_.resize(LEADING_VERTICES, origin);

    float largest = 0.0f;
    for (const auto& history : histories_) {
        for (const TimeData* sample : *history) {
            largest = std::max(largest, sample->value);
        }
    }
    // Against a largest value of 0 (or below) every line lies on the bottom edge.
    const float scale = largest > 0.0f ? 1.0f / largest : 1.0f;

    for (unsigned i = 0; i < histories_.size(); ++i) {
        const History& history = *histories_[i];
        if (history.Empty()) {
            continue;
        }
        appendLine_(history, colours_[i].ColorU32(), scale);
        if (i < labels_.size()) {
            const float y = corner.y - MARGIN + graph.y * (history.Front()->value * scale - 1.0f);
            labels_[i]->Draw(queue, Matrix::Translation(corner.x + 25.0f, y, -1.0f) * Matrix::Scale(0.5f, 0.5f, 0.5f),
                             GRAPH_LAYER, UI()->CameraId());
        }
    }

    // The draw happens later on the main thread, when vertices_ may already hold new lines, so the
    // record and a copy of the vertices go into the queue's frame memory.
    auto* record = static_cast<GraphRecord*>(queue->Allocator().Allocate(sizeof(GraphRecord)));
    const unsigned count = static_cast<unsigned>(vertices_.size());
    void* copy = record != nullptr ? queue->Allocator().Allocate(count * sizeof(PositionColorVertex)) : nullptr;
    if (copy == nullptr) {
        return;   // the frame's allocator is full: no graph this frame
    }
    std::memcpy(copy, vertices_.data(), count * sizeof(PositionColorVertex));
    new (record) GraphRecord{this, static_cast<const PositionColorVertex*>(copy), count};

    Matrix world;
    // Maps graph units to the area inside the margins: (0, 0) to its top-left corner and (1, -1)
    // to its bottom-right. The label heights above use the same mapping.
    world[0][0] = graph.x;
    world[1][1] = graph.y;
    world[2][2] = 1.0f;
    world[3][3] = 1.0f;
    world[0][3] = corner.x + MARGIN;
    world[1][3] = corner.y - MARGIN;
    RenderObject object;
    RenderObject::Create(object, GRAPH_LAYER, world, material_,
                         RenderObject::DrawCallback::FromMethod<GraphRecord, &GraphRecord::draw>(record));
    queue->AddRenderObject(object, UI()->CameraId());
}

void DCProfiler::GraphRecord::draw(RenderObject& object) {
    // Nothing is drawn without a material, such as when Init found no cache, or for a pass the
    // material does not have.
    Material* material = object.material.Get();
    if (material == nullptr || object.pass >= material->PassCount()) {
        return;
    }
    graph->GraphicsSystem()->World(object.world);
    if (ShaderProgram* program = material->Shader(object.pass).Get()) {
        program->Update();
    }
    graph->drawVerticesImmediate_(vertices, count);
}

void DCProfiler::drawVerticesImmediate_(const PositionColorVertex* vertices, unsigned count) {
    Talvek::GraphicsSystem* graphics = GraphicsSystem();
    if (vertexFormat_ == nullptr) {
        graphics->CreateVertexFormat(vertexFormat_);
        PositionColorVertex::Format(vertexFormat_);
    }
    // The capacity counts vertices, not bytes: after a draw of 200 one of 150 reuses the buffer,
    // while 260 reinitialises it.
    if (count > vertexCapacity_) {
        if (vertexBuffer_ == nullptr) {
            graphics->CreateVertexBuffer(vertexBuffer_);
        } else {
            vertexBuffer_->Deinit();
        }
        // A failed Init leaves the capacity at 0, so the next draw tries again.
        vertexCapacity_ = vertexBuffer_->Init(nullptr, count * sizeof(PositionColorVertex), true) ? count : 0;
    }
    void* mapped = nullptr;
    vertexBuffer_->Map(mapped);
    if (mapped == nullptr) {
        return;
    }
    std::memcpy(mapped, vertices, count * sizeof(PositionColorVertex));
    vertexBuffer_->Unmap();
    vertexBuffer_->Set(sizeof(PositionColorVertex));
    graphics->Draw(vertexFormat_, LINE_LIST, count, 0);
}

}  // namespace Talvek
