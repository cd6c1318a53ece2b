// The profiler graph: samples every watch of a Profiler ten times a second and draws the
// last five seconds of each as a coloured line, newest on the left, with the watch's label
// at the height of its newest value. Samples are pooled: they are taken from and returned
// to a free list and freed only by Deinit.
// Threads: the thread that fills the render queue; the queued draw runs on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/diagnostics/DiagnosticComponent.h"
#include "engine/foundation/templates/IntrusiveList.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/device/VertexFormat.h"

namespace Talvek {

class BitmapFont;
class BitmapText;
class Profiler;
class VertexBuffer;
struct RenderObject;

class DCProfiler : public DiagnosticComponent {
public:
    // One sample: age 0 when taken, 1 five seconds later.
    struct TimeData {
        float value = 0.0f;
        float age = 0.0f;
        TimeData* next_ = nullptr;
        TimeData* prev_ = nullptr;
    };
    using History = IntrusiveList<TimeData, TALVEK_IL_OFFSET(TimeData, next_), TALVEK_IL_OFFSET(TimeData, prev_)>;

    static constexpr float SampleInterval = 0.1f;
    // Age gained per second: a sample reaches age 1 after five seconds.
    static constexpr float AgeRate = 0.2f;

    DCProfiler() = default;
    ~DCProfiler() override;

    // Takes the profiler the Game reports, the font, the line material and vertex format.
    void Init() override;
    // Frees labels, font, buffers, histories and every sample.
    void Deinit() override;
    // Ages and prunes the histories, then samples every watch when the sample timer runs out.
    void Update(float dt) override;
    // Queues the graph lines (and the labels) over the window's panel.
    void Render() override;

    // The profiler to sample (null: nothing is sampled or drawn). Histories, colours and
    // labels follow its watch count, also when watches are added later.
    Talvek::Profiler* Profiler() const { return profiler_; }
    void Profiler(Talvek::Profiler* profiler);
    // The line colour of a watch; an index beyond the watches is ignored.
    void WatchColor(unsigned index, const Color& colour);
    const Color& WatchColor(unsigned index) const { return colours_[index]; }

    // The samples of a watch, newest first; the watch must exist.
    const History& WatchHistory(unsigned index) const { return *histories_[index]; }
    unsigned WatchHistoryCount() const { return static_cast<unsigned>(histories_.size()); }
    // Every sample made so far, and those ready for reuse.
    unsigned SampleCount() const { return static_cast<unsigned>(allSamples_.size()); }
    unsigned FreeSampleCount() const { return static_cast<unsigned>(freeSamples_.size()); }

    // The line list of the last Render: eight leading vertices at the graph's origin, then
    // two per segment, in graph units (x the age 0..1, y the value scaled to -1..0).
    const std::vector<PositionColorVertex>& Vertices() const { return vertices_; }

private:
    // What the queued graph needs on the main thread, in the queue's per-frame allocator.
    struct GraphRecord {
        DCProfiler* graph;
        const PositionColorVertex* vertices;
        unsigned count;
        void draw(RenderObject& object);
    };

    TimeData* createTimeData_();
    void destroyTimeData_(TimeData* sample);
    // One history, colour and label per watch of the profiler.
    void fitWatches_();
    void ageHistory_(History& history, float dt);
    // The history's line: from the graph's left edge to its newest sample, then from sample
    // to sample, cut at age 1.
    void appendLine_(const History& history, uint32_t colour, float scale);
    void drawVerticesImmediate_(const PositionColorVertex* vertices, unsigned count);

    Talvek::Profiler* profiler_ = nullptr;
    float sampleTimer_ = 0.0f;
    std::vector<TimeData*> allSamples_;
    std::vector<TimeData*> freeSamples_;
    // The lists link into themselves, so each lives at a fixed address.
    std::vector<std::unique_ptr<History>> histories_;
    std::vector<Color> colours_;
    std::vector<PositionColorVertex> vertices_;
    MaterialCache::Handle material_;
    VertexFormat* vertexFormat_ = nullptr;
    VertexBuffer* vertexBuffer_ = nullptr;
    unsigned vertexCapacity_ = 0;
    BitmapFont* font_ = nullptr;
    std::vector<BitmapText*> labels_;
};

}  // namespace Talvek
