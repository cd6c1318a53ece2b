// Costs of the audio components against the bare sounds they drive: 32 ambience players
// fading for one rendered second against the same 32 sounds at a fixed volume, and a 3D
// emitter's Play against Stop, Play and Volume on the same Sound.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/audio/AmbiencePlayerSystem.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/data/DataLocation.h"
#include "platform/audio/AudioDevice.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/support/AudioMedia.h"

namespace {

using namespace Talvek;
using Platform::AudioDevice;

constexpr uint32_t RATE = 44100;
constexpr int AMBIENCES = 32;
constexpr uint32_t FRAME = RATE / 60;

// A data folder with one 2 s sound, a loopback device and the audio manager over them.
class AudioBench {
public:
    AudioBench() {
        char pattern[] = "/tmp/talvek-audio-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        std::filesystem::create_directories(folder_ + "/Sounds");
        const std::vector<uint8_t> wav = Test::MakeWav(Test::Sine(RATE * 2, 1, 420.0, RATE, 0.3f), 1, RATE);
        std::ofstream(folder_ + "/Sounds/Bench.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        DataLocation::Deinit();
        (void)DataLocation::Init();
        (void)DataLocation::AddLocation(folder_);
        (void)AudioDevice::InitLoopback(RATE, AudioDevice::Init3D, 256);
    }
    ~AudioBench() {
        AudioManager::Instance().UnloadAll();
        (void)AudioDevice::Free();
        DataLocation::Deinit();
        std::filesystem::remove_all(folder_);
    }
    // One second in frames of 1/60 s, each after `update`.
    template <class Update>
    void second(Update update) {
        for (int f = 0; f < 60; ++f) {
            update();
            (void)AudioDevice::RenderLoopback(out_.data(), FRAME);
        }
    }

private:
    std::string folder_;
    std::vector<float> out_ = std::vector<float>(FRAME * 2);
};

// 32 ambience players fading in and out all the time, each iteration one second: with
// render = 0 only the 60 updates, without the mixing.
void AmbiencePlayers32Fading(benchmark::State& state) {
    const bool render = state.range(0) != 0;
    AudioBench bench;
    World world(7, 32);
    auto* system = static_cast<AmbiencePlayerSystem*>(world.CreateSystem(AmbiencePlayerSystem::Id));
    for (unsigned i = 0; i < AMBIENCES; ++i) {
        unsigned* component = system->CreateComponent(i);
        AmbiencePlayerHandle ambience(system, component);
        ambience.FilePath(FixedString("Sounds/Bench.wav"));
        // Fading in and out all the time, with a frame of play between.
        ambience.FadeInTime(0.5f);
        ambience.FadeOutTime(0.5f);
        ambience.MinPlayInterval(0.01f);
        ambience.MaxPlayInterval(0.01f);
        system->AwakeComponent(component);
    }
    for (auto _ : state) {
        if (render) {
            bench.second([&] { world.Update(1.0f / 60.0f); });
        } else {
            for (int f = 0; f < 60; ++f) {
                world.Update(1.0f / 60.0f);
            }
        }
    }
    world.Deinit();
}
BENCHMARK(AmbiencePlayers32Fading)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void Sounds32FixedVolume(benchmark::State& state) {
    AudioBench bench;
    std::vector<Sound*> sounds;
    for (int i = 0; i < AMBIENCES; ++i) {
        Sound* sound = AudioManager::Instance().LoadSound("Sounds/Bench.wav", false, 65535);
        sound->Play();
        sound->Volume(0.5f);
        sounds.push_back(sound);
    }
    // Restarted when they end, as the ambience players restart theirs.
    for (auto _ : state) {
        bench.second([&] {
            for (Sound* sound : sounds) {
                if (!sound->IsPlaying()) {
                    sound->Play();
                    sound->Volume(0.5f);
                }
            }
        });
    }
}
BENCHMARK(Sounds32FixedVolume)->Unit(benchmark::kMillisecond);

// "Player" and a torch 12.5 units apart, the torch with a 3D emitter of one sound.
struct EmitterScene {
    EmitterScene() {
        for (const char* name : {"Player", "Torch"}) {
            std::vector<char> transform(36, 0);
            const float position[3] = {name[0] == 'T' ? 12.5f : 0.0f, 0.0f, 0.0f};
            const float scale[3] = {1, 1, 1};
            std::memcpy(transform.data(), position, 12);
            std::memcpy(transform.data() + 24, scale, 12);
            blocks.push_back(std::make_unique<Test::ConceptBlock>(
                Test::ConceptDesc{name, "Bench", {{TransformSystem::Id, transform}}, {}}));
            EntityHandle out;
            world.CreateEntityImmediate(out, blocks.back()->Root(), EntityHandle::None);
            torch = out;
        }
        world.Update(0.0f);
        auto* system = static_cast<SoundEmitterSystem*>(world.CreateSystem(SoundEmitterSystem::Id));
        unsigned* component = system->CreateComponent(torch.Handle());
        emitter = SoundEmitterHandle(system, component);
        emitter.Is3D(1);
        emitter.MinHeardDist(20.0f);
        emitter.MaxHeardDist(5.0f);
        emitter.Names({FixedString("Crackle")});
        emitter.FilePaths({FixedString("Sounds/Bench.wav")});
        system->InitComponent(component);
    }
    ~EmitterScene() { world.Deinit(); }

    World world{7, 32};
    std::vector<std::unique_ptr<Test::ConceptBlock>> blocks;
    EntityHandle torch;
    SoundEmitterHandle emitter;
};

void EmitterPlay3D(benchmark::State& state) {
    AudioBench bench;
    EmitterScene scene;
    for (auto _ : state) {
        scene.emitter.Play("Crackle", -1.0f);
    }
}
BENCHMARK(EmitterPlay3D);

void SoundStopPlayVolume(benchmark::State& state) {
    AudioBench bench;
    Sound* sound = AudioManager::Instance().LoadSound("Sounds/Bench.wav", false, 65535);
    for (auto _ : state) {
        sound->Stop();
        sound->Play();
        sound->Volume(0.5f);
    }
}
BENCHMARK(SoundStopPlayVolume);

}  // namespace
