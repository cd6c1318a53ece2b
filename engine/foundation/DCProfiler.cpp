/*
 * Records the history behind the profiler graph: for each watch a list of samples, newest first,
 * with a line colour and a text label. Update ages the samples, retires those past the graph's
 * edge and, once per interval, reads a new value from every watch. fitWatches_ must run before
 * these per-watch arrays are indexed, as the profiler can gain watches at any time. Retired
 * samples are reused through a free list, while allSamples_ owns them all until Deinit.
 */
#include "engine/foundation/DCProfiler.h"

#include <string>

#include "engine/foundation/Game.h"
#include "engine/foundation/Profiler.h"
#include "engine/graphics/BitmapFont.h"
#include "engine/graphics/BitmapText.h"
#include "engine/graphics/GraphicsSystem.h"
#include "engine/graphics/VertexBuffer.h"

namespace Talvek {

namespace {

// Line colours of the first watches; later watches repeat them.
const Color PALETTE[] = {{1.0f, 0.3f, 0.3f, 1.0f}, {0.3f, 1.0f, 0.3f, 1.0f}, {0.4f, 0.6f, 1.0f, 1.0f},
                         {1.0f, 1.0f, 0.3f, 1.0f}, {1.0f, 0.4f, 1.0f, 1.0f}, {0.3f, 1.0f, 1.0f, 1.0f},
                         {1.0f, 0.7f, 0.3f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}};
constexpr unsigned PALETTE_SIZE = sizeof(PALETTE) / sizeof(PALETTE[0]);

std::string watchLabel(unsigned index) {
    if (index < Profiler::EngineWatchCount) {
        return Profiler::PhaseNames[index];
    }
    // The number is the overall index, so the game's first watch reads "Watch 7".
    return "Watch " + std::to_string(index);
}

}  // namespace

DCProfiler::~DCProfiler() { Deinit(); }

void DCProfiler::Init() {
    profiler_ = static_cast<Talvek::Profiler*>(Game::Instance().Profiler());
    font_ = createFont_(true);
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
    // The histories and the free list only borrow samples, so they are emptied before the samples
    // are deleted. The colours are kept, and a later Init finds them again.
    histories_.clear();
    freeSamples_.clear();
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
    // Fitting first lets a colour be set for a watch registered since the last Update; an index
    // beyond the known watches is ignored.
    fitWatches_();
    if (index < colours_.size()) {
        colours_[index] = colour;
    }
}

// The arrays only grow: if the profiler loses watches, the surplus histories, colours and labels
// stay. Labels also need the font, so without one they are made by a later call.
void DCProfiler::fitWatches_() {
    const unsigned count = profiler_ != nullptr ? profiler_->WatchCount() : 0;
    while (histories_.size() < count) {
        histories_.push_back(std::make_unique<History>());
    }
    while (colours_.size() < count) {
        // The palette has 8 entries, so watch 7 takes the last and watch 8 starts again at the
        // first.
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

// A reused sample still carries its old value and age, so the caller must set both.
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

void DCProfiler::destroyTimeData_(TimeData* sample) { freeSamples_.push_back(sample); }

// Only the oldest sample past age 1 stays, so the line can be cut at the graph's edge.
void DCProfiler::ageHistory_(History& history, float dt) {
    // The list is static to keep its capacity between calls; all graphs share it, so ageing must
    // stay on one thread.
    static std::vector<TimeData*> expired;
    expired.clear();
    bool newerExpired = false;
    for (TimeData* sample : history) {
        sample->age += dt * AgeRate;
        const bool old = sample->age > 1.0f;
        // Samples run from newest to oldest, so a sample goes only if the one before it is past
        // age 1 too: of ages 0.9, 1.1 and 1.3, only 1.3 is dropped.
        if (old && newerExpired) {
            expired.push_back(sample);
        }
        newerExpired = old;
    }
    // Removal waits until the walk is over, because unlinking a sample during it would disturb the
    // links being followed.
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
    // The timer restarts at zero and drops the excess, so a long frame yields one sample, not
    // several.
    sampleTimer_ = 0.0f;
    const std::vector<float>& watches = profiler_->Watches();
    for (unsigned i = 0; i < watches.size(); ++i) {
        TimeData* sample = createTimeData_();
        sample->value = watches[i];
        sample->age = 0.0f;
        // Adding at the front keeps the newest-first order that ageHistory_ depends on.
        histories_[i]->PushFront(sample);
    }
}

}  // namespace Talvek
