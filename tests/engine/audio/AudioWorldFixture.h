// A world on the loopback device for the tests of the audio components. The device is the
// clock: each Step runs one world update of 1/60 s and then renders that frame's 735 samples,
// which the tests read back as the level of a tone of a given frequency.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/world/World.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/engine/world/ComponentRecord.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Talvek::Test {

// Tones whose frequencies are multiples of 60 Hz fill one 1/60 s frame with whole periods,
// so a frame's level of such a tone is exact.
constexpr uint32_t FRAME_SAMPLES = 735;
constexpr float FRAME_TIME = 1.0f / 60.0f;

// The amplitude of the tone at `hertz` in the left channel of interleaved stereo frames.
inline float ToneLevel(const std::vector<float>& stereo, double hertz, uint32_t rate = 44100) {
    const size_t frames = stereo.size() / 2;
    double re = 0.0;
    double im = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * M_PI * hertz * static_cast<double>(i) / rate;
        re += stereo[i * 2] * std::cos(phase);
        im += stereo[i * 2] * std::sin(phase);
    }
    return frames == 0 ? 0.0f : static_cast<float>(2.0 * std::sqrt(re * re + im * im) / static_cast<double>(frames));
}

// A mono 16-bit WAV of a sine at half scale (8 kHz keeps long files small).
inline std::vector<uint8_t> ToneWav(double hertz, double seconds, uint32_t rate = 8000, float amplitude = 0.5f) {
    const auto frames = static_cast<uint32_t>(seconds * rate);
    return MakeWav(Sine(frames, 1, hertz, rate, amplitude), 1, rate);
}

class AudioWorldFixture : public AudioManagerFixture {
protected:
    void TearDown() override {
        world_->Deinit();
        AudioManagerFixture::TearDown();
    }

    // Replaces the world by an empty one, with every sound and track stopped.
    void NewWorld() {
        world_->Deinit();
        world_ = std::make_unique<World>(7, 32);
        AudioManager::Instance().StopAll();
    }

    // A root entity with the given component records.
    EntityHandle Make(const std::string& name, const std::vector<ComponentRecord>& components) {
        ConceptDesc desc{name, "Test", {}, {}};
        for (const ComponentRecord& record : components) {
            desc.components.push_back({record.Type(), record.Bytes()});
        }
        blocks_.push_back(std::make_unique<ConceptBlock>(desc));
        EntityHandle out;
        world_->CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }
    template <class Handle>
    Handle Get(const EntityHandle& entity) {
        Handle found = entity.Get<Handle>();
        EXPECT_TRUE(found.Exists()) << entity.Name();
        return found;
    }

    // One world update of a frame, then the frame's samples.
    std::vector<float> Step(float dt = FRAME_TIME) {
        world_->Update(dt);
        return RenderFrame();
    }
    // The samples of one frame, without an update.
    static std::vector<float> RenderFrame() {
        std::vector<float> out(FRAME_SAMPLES * 2);
        EXPECT_TRUE(Platform::AudioDevice::RenderLoopback(out.data(), FRAME_SAMPLES));
        return out;
    }
    // Steps for `seconds` and returns the level of the tone in the last frame.
    float StepFor(float seconds, double hertz) {
        std::vector<float> last;
        const auto frames = static_cast<int>(std::lround(seconds / FRAME_TIME));
        for (int f = 0; f < frames; ++f) {
            last = Step();
        }
        return ToneLevel(last, hertz);
    }

    std::unique_ptr<World> world_ = std::make_unique<World>(7, 32);
    std::vector<std::unique_ptr<ConceptBlock>> blocks_;
};

}  // namespace Talvek::Test
