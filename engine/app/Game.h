// The engine's top object: owns the window, the graphics system, the thread pool, the
// game-state manager and the frame handshake, starts every subsystem in a fixed order,
// runs the one update thread in lockstep with the main loop and shuts everything down.
// Per frame the update thread runs the game logic of frame N+1 while the main thread draws
// frame N; the two meet once per frame in SyncPoint::Synchronize.
// Threads: configuration, Start, the loop, DrawFrame and Shutdown on the main thread; the
// game state's update on the update thread. Values read by both threads are atomics.
// Created on first use (always on the heap: the handshake embeds two 20 MiB allocators).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/GameListener.h"
#include "engine/app/SettingsFile.h"
#include "engine/foundation/templates/Observer.h"
#include "engine/foundation/templates/Singleton.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/graphics/resources/MaterialCache.h"

namespace Talvek {

class DataLocation;
class GameFactory;
class GameState;
class GameStateManager;
class GraphicsSystem;
class InputDevice;
class ModelCache;
class RenderQueue;
class ShaderCache;
class TextureCache;
class ThreadPool;
class RenderTarget;
class VertexBuffer;
class VertexFormat;
class Window;

class Game : public Observer<GameListener>, public Singleton<Game> {
public:
    // Runs the whole game: start-up, the main loop until the window closes or Exit is called,
    // then Shutdown. Returns at once after a failed start-up (listeners hear the code).
    void Start(GameState* state);
    // Ends the main loop before its next iteration.
    void Exit() { exiting_.store(true); }
    bool Exiting() const { return exiting_.load(); }
    bool ExitFunc(void*) const { return !Exiting(); }
    // The shutdown sequence (Start calls it after the loop).
    void Shutdown();
    // Draws one frame (main thread only): the render-queue side filled by the previous
    // update, then each compositing camera's chain and result in priority order, then the
    // present.
    void DrawFrame();

    // The embedded start for a host that owns the loop: nativeWindow is null (the Game opens
    // its own window) or a handle made with createWindowHandle_. The host then calls Update
    // once per frame and Shutdown at the end.
    [[nodiscard]] GameListener::SubsystemError Init(GameState* state, void* nativeWindow);
    void Update();

    // Functions called by the destructor in the order added.
    void AddExitHook(void (*hook)());
    // Removes the first equal hook; an absent one changes nothing.
    void RemoveExitHook(void (*hook)());

    void GameTitle(const std::string& title) { title_ = title; }
    const std::string& GameTitle() const { return title_; }
    void Icon(uint32_t icon) { icon_ = icon; }
    uint32_t Icon() const { return icon_; }
    // Stores the size and applies it to a running graphics system and window.
    void Size(const Vector2& size);
    const Vector2& Size() const { return size_; }
    // Stores the flag and applies it to a running graphics system and window.
    void Fullscreen(bool fullscreen);
    bool Fullscreen() const { return fullscreen_; }
    void Vsync(bool vsync) { vsync_ = vsync; }
    bool Vsync() const { return vsync_; }
    void TimeMultiplier(float multiplier) { timeMultiplier_.store(multiplier); }
    float TimeMultiplier() const { return timeMultiplier_.load(); }
    void FrameTime(float seconds) { frameTime_ = seconds; }
    float FrameTime() const { return frameTime_; }
    // The update thread's frame time of the last update, in seconds (at most 0.1).
    float UpdateFrameTime() const { return updateFrameTime_.load(); }
    uint32_t FPS() const { return fps_; }

    // Reads "Settings.yml" (window size, full screen, vertical sync) and lets every listener
    // read its keys; a missing file gives the defaults. A value that cannot be used (a size
    // outside 320..16384 or beyond the desktop in full screen, a non-number) takes its
    // default with one warning naming the file and the key. A file that does not parse gives
    // the defaults too, and the next SaveSettings keeps it beside the new one as ".bad". A
    // file larger than MaxSettingsSize is refused by name the same way, and its ".bad" copy
    // keeps only its first MaxSettingsSize bytes.
    void LoadSettings(const DataLocation& file);
    // More than any settings file needs.
    static constexpr unsigned MaxSettingsSize = SettingsFile::MaxSize;
    // Writes the settings to a real file path with every listener's keys. The file is
    // written whole to a temporary file first and then renamed over the old one, so a
    // failure never leaves a truncated file; an unwritable path is logged, nothing changes.
    void SaveSettings(const std::string& path);
    // For listeners reading their keys in OnLoadSettings: `value` becomes the key's number
    // when its text is wholly a number within [low, high]; a missing key leaves `value`; any
    // other text (NaN included) sets `fallback`, with one warning naming the file and key.
    void SettingNumber(const FileObjectSubNode& settings, const char* key, float& value, float fallback,
                       float low, float high) const;
    // One sentence naming the settings file and its folder (the last saved, else the last
    // loaded), for start-up errors a setting may cause; empty before any settings were read.
    std::string SettingsFileNote() const;

    Talvek::Window* Window() const { return window_.get(); }
    Talvek::GameFactory* GameFactory() const { return factory_.get(); }
    Talvek::GraphicsSystem* GraphicsSystem() const { return graphics_.get(); }
    Talvek::RenderQueue* RenderQueue() const { return renderQueue_.get(); }
    // The shared caches; a second set serves only the composite material.
    Talvek::TextureCache* TextureCache() const { return textureCache_.get(); }
    Talvek::ShaderCache* ShaderCache() const { return shaderCache_.get(); }
    Talvek::MaterialCache* MaterialCache() const { return materialCache_.get(); }
    Talvek::ModelCache* ModelCache() const { return modelCache_.get(); }
    Talvek::ThreadPool* ThreadPool() const { return threadPool_.get(); }
    Talvek::SyncPoint& SyncPoint() { return syncPoint_; }
    Talvek::GameStateManager* GameStateManager() const { return stateManager_.get(); }
    void* NativeWindowHandle() const { return nativeHandle_; }
    // Diagnostics are attached to nothing in this system.
    void* DiagnosticUI() const { return nullptr; }
    void* Profiler() const { return nullptr; }
    void* ProfilerWindow() const { return nullptr; }

    // Replaces the high-performance clock the two frame timers read (tests drive time with
    // it); null restores the operating system's counter. Sound follows: a game started under
    // a test clock plays it in game time (AudioManager::GameTimeOutput).
    using Clock = uint64_t (*)();
    void TestClock(Clock counter, uint64_t frequency);

private:
    friend class Singleton<Game>;
    Game();
    ~Game();

    GameListener::SubsystemError startup_(GameState* state, bool fullscreen, bool vsync);
    void createSubsystemObjects_();
    void releaseAfterFailedStart_();
    GameListener::SubsystemError initSubsystems_();
    void startFrameLoop_();
    void update_();
    void threadUpdate_(void*);
    void updateSystems_(void*);
    void unload_();
    void destroyInput_();
    void destroyQuad_();
    void createCaches_();
    void destroyCaches_();
    // Draws a camera's result over the back buffer through the composite material.
    void composite_(Talvek::RenderTarget* target);
    void placeWindow_();
    float measure_(uint64_t& lastCounter) const;
    uint64_t counter_() const;

    static std::string trackAllocator_(uint32_t used, uint32_t total);

    void* nativeHandle_ = nullptr;
    std::unique_ptr<Talvek::Window> window_;
    std::unique_ptr<Talvek::GameFactory> factory_;
    std::unique_ptr<Talvek::GraphicsSystem> graphics_;
    std::unique_ptr<Talvek::RenderQueue> renderQueue_;
    VertexBuffer* quadBuffer_ = nullptr;
    VertexFormat* quadFormat_ = nullptr;
    MaterialCache::Handle compositeMaterial_;
    std::unique_ptr<Talvek::TextureCache> textureCache_;
    std::unique_ptr<Talvek::ShaderCache> shaderCache_;
    std::unique_ptr<Talvek::MaterialCache> materialCache_;
    std::unique_ptr<Talvek::ModelCache> modelCache_;
    std::unique_ptr<Talvek::TextureCache> privateTextureCache_;
    std::unique_ptr<Talvek::ShaderCache> privateShaderCache_;
    std::unique_ptr<Talvek::MaterialCache> privateMaterialCache_;
    InputDevice* keyboard_ = nullptr;
    InputDevice* mouse_ = nullptr;
    std::unique_ptr<Talvek::ThreadPool> threadPool_;
    std::unique_ptr<Talvek::GameStateManager> stateManager_;
    GameState* initialState_ = nullptr;
    std::string title_ = "Talvek Engine Game";
    Vector2 size_{0.0f, 0.0f};
    bool fullscreen_ = false;
    bool vsync_ = false;
    SettingsFile settingsFile_;      // the file being or last loaded
    std::string settingsSavedPath_;  // the file last saved
    uint64_t mainLastCounter_ = 0;
    uint64_t updateLastCounter_ = 0;
    std::atomic<float> timeMultiplier_{1.0f};
    float frameTime_ = 0.0f;
    std::atomic<float> updateFrameTime_{0.0f};
    std::atomic<bool> exiting_{false};
    bool windowVisible_ = true;
    uint32_t frameCounter_ = 0;
    uint32_t fps_ = 0;
    float fpsAccumulator_ = 0.0f;
    uint32_t icon_ = 0;
    Talvek::SyncPoint syncPoint_;
    std::vector<void (*)()> exitHooks_;
    Clock testClock_ = nullptr;
    uint64_t testFrequency_ = 0;
};

}  // namespace Talvek
