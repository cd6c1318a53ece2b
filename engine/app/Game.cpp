#include "engine/app/Game.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "engine/audio/AudioManager.h"
#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/app/GameStateManager.h"
#include "engine/foundation/os/InputManager.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/foundation/os/Mouse.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/os/OS.h"
#include "engine/foundation/threads/ThreadPool.h"
#include "engine/foundation/os/VirtualKey.h"
#include "engine/foundation/os/Window.h"
#include "engine/foundation/templates/ScopeGuard.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/ModelCache.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/resources/ShaderCache.h"
#include "engine/graphics/resources/TextureCache.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/graphics/device/VertexFormat.h"
#include "engine/world/GameFactory.h"

namespace Talvek {

namespace {

// Longest frame time either thread hands on, in seconds: a stall becomes one slow frame.
constexpr float MaxFrameTime = 0.1f;


// Set when Ctrl+Alt+Del was seen; the window is minimised once the interrupt shows.
bool taskManagerPending = false;

constexpr const char* CompositeMaterialPath = "Materials/Composite.mat.bin";
constexpr unsigned TriangleStrip = 5;

}  // namespace

// A file system that does not start is logged there; every later read then fails with its path.
Game::Game() { (void)DataLocation::Init(); }

Game::~Game() {
    std::vector<void (*)()> hooks;
    hooks.swap(exitHooks_);
    for (auto hook : hooks) {
        hook();
    }
    DataLocation::Deinit();
}

void Game::AddExitHook(void (*hook)()) { exitHooks_.push_back(hook); }

void Game::RemoveExitHook(void (*hook)()) {
    auto found = std::find(exitHooks_.begin(), exitHooks_.end(), hook);
    if (found != exitHooks_.end()) {
        exitHooks_.erase(found);
    }
}

void Game::TestClock(Clock counter, uint64_t frequency) {
    testClock_ = counter;
    testFrequency_ = frequency;
    AudioManager::Instance().GameTimeOutput(counter != nullptr);
}

uint64_t Game::counter_() const {
    return testClock_ != nullptr ? testClock_() : OS::Instance().GetHighPerformanceCounter();
}

float Game::measure_(uint64_t& lastCounter) const {
    uint64_t now = counter_();
    float dt = 0.0f;
    if (lastCounter != 0) {
        uint64_t frequency = testClock_ != nullptr ? testFrequency_ : OS::Instance().GetHighPerformanceFrequency();
        dt = static_cast<float>(now - lastCounter) / static_cast<float>(frequency);
    }
    lastCounter = now;
    return dt > MaxFrameTime ? MaxFrameTime : dt;
}

void Game::Size(const Vector2& size) {
    size_ = size;
    if (graphics_ == nullptr) {
        return;
    }
    graphics_->Size(size);
    graphics_->ApplyChanges();
    if (window_ != nullptr && window_->Handle() != nullptr) {
        window_->Size(size);
    }
}

void Game::Fullscreen(bool fullscreen) {
    fullscreen_ = fullscreen;
    if (graphics_ != nullptr) {
        graphics_->Fullscreen(fullscreen);
        graphics_->ApplyChanges();
    }
    if (window_ != nullptr && window_->Handle() != nullptr) {
        placeWindow_();
    }
}

void Game::placeWindow_() {
    const OS& os = OS::Instance();
    void*& handle = window_->Handle();
    os.WindowResize(handle, size_);
    if (fullscreen_) {
        os.WindowMove(handle, Vector2(0.0f, 0.0f));
        os.WindowRestyle(handle, OSBase<OS>::FullScreen);
    } else {
        float width = 0.0f, height = 0.0f;
        os.DesktopResolution(width, height);
        os.WindowMove(handle, Vector2((width - size_.x) * 0.5f, (height - size_.y) * 0.5f));
        os.WindowRestyle(handle, OSBase<OS>::Windowed);
    }
}

void Game::createSubsystemObjects_() {
    // A new run measures its first frame as 0, not the time since the previous run.
    mainLastCounter_ = 0;
    updateLastCounter_ = 0;
    frameCounter_ = 0;
    fpsAccumulator_ = 0.0f;
    fps_ = 0;
    windowVisible_ = true;
    factory_ = std::make_unique<Talvek::GameFactory>();
    threadPool_ = std::make_unique<Talvek::ThreadPool>(1);
    graphics_ = std::make_unique<Talvek::GraphicsSystem>();
    renderQueue_ = std::make_unique<Talvek::RenderQueue>(graphics_.get(), 2);
}

void Game::Start(GameState* state) {
    window_ = std::make_unique<Talvek::Window>(title_, Vector2(0.0f, 0.0f), size_, OSBase<OS>::Windowed, icon_);
    if (startup_(state, fullscreen_, vsync_) != GameListener::None) {
        return;
    }
    update_();
    Shutdown();
}

GameListener::SubsystemError Game::startup_(GameState* state, bool fullscreen, bool vsync) {
    initialState_ = state;
    exiting_.store(false);
    createSubsystemObjects_();
    graphics_->Preinit(size_, fullscreen, vsync);

    for (GameListener* listener : Listeners()) {
        listener->OnStartup();
    }
    GameListener::SubsystemError error = initSubsystems_();
    for (GameListener* listener : Listeners()) {
        listener->OnStartupResult(error);
    }
    if (error == GameListener::None) {
        startFrameLoop_();
    } else {
        releaseAfterFailedStart_();
    }
    return error;
}

void Game::releaseAfterFailedStart_() {
    // The failed step undid everything it started; what remains are the objects Start made.
    // They are freed here so that a failed start leaks nothing and a later Start begins anew.
    threadPool_.reset();
    renderQueue_.reset();
    graphics_.reset();
    factory_.reset();
    window_.reset();
    nativeHandle_ = nullptr;
}

GameListener::SubsystemError Game::Init(GameState* state, void* nativeWindow) {
    if (nativeWindow == nullptr) {
        window_ = std::make_unique<Talvek::Window>(title_, Vector2(0.0f, 0.0f), size_, OSBase<OS>::Windowed, 0);
    } else {
        nativeHandle_ = nativeWindow;
    }
    return startup_(state, false, false);
}

void Game::Update() {
    syncPoint_.Synchronize();
    DrawFrame();
}

void Game::startFrameLoop_() {
    factory_->RegisterGraphicsSystems(graphics_.get(), renderQueue_.get(), materialCache_.get(), modelCache_.get());
    factory_->RegisterThreadingSystems(&syncPoint_, threadPool_.get());
    syncPoint_.Start();
    syncPoint_.AddSyncFunc(DelegateEx<void*, void>::FromMethod<Game, &Game::updateSystems_>(this));
    syncPoint_.AddSyncFunc(
        DelegateEx<void*, void>::FromMethod<Talvek::RenderQueue, &Talvek::RenderQueue::SwapQueue>(renderQueue_.get()));
    syncPoint_.AddSyncFunc(
        DelegateEx<void*, void>::FromMethod<StateMachine, &StateMachine::StateSyncro>(stateManager_.get()));
    syncPoint_.AddSyncFunc(
        DelegateEx<void*, void>::FromMethod<Talvek::ThreadPool, &Talvek::ThreadPool::FinishTasks>(threadPool_.get()));
    syncPoint_.StartThread(DelegateEx<void*, void>::FromMethod<Game, &Game::threadUpdate_>(this));
}

GameListener::SubsystemError Game::initSubsystems_() {
    // Window and graphics.
    if (window_ != nullptr) {
        if (!window_->Startup()) {
            return GameListener::WindowError;
        }
        nativeHandle_ = window_->Handle();
        if (!graphics_->Startup(*window_)) {
            window_->Shutdown();
            nativeHandle_ = nullptr;
            return GameListener::GraphicsError;
        }
        placeWindow_();
    } else if (!graphics_->Startup(nativeHandle_)) {
        return GameListener::GraphicsError;
    }

    createCaches_();

    // The full-screen quad the cameras' results are composited with: four vertices of
    // position, texture coordinate and opaque white, as a triangle strip.
    struct QuadVertex {
        float x, y, z, u, v;
        uint32_t color;
    };
    const QuadVertex quad[4] = {
        {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
        {1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
        {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
        {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu},
    };
    graphics_->CreateVertexFormat(quadFormat_);
    PositionUVColorVertex::Format(quadFormat_);
    graphics_->CreateVertexBuffer(quadBuffer_);
    // A refused quad was reported by the GPU layer; compositing then draws nothing.
    (void)quadBuffer_->Init(const_cast<QuadVertex*>(quad), sizeof(quad), false);

    // Each guard undoes its step when a later one fails; they run in reverse order.
    ScopeGuard undoGraphics([&]() {
        destroyQuad_();
        destroyCaches_();
        graphics_->Shutdown();
        if (window_ != nullptr) {
            window_->Shutdown();
        }
        nativeHandle_ = nullptr;
    });

    // Audio.
    if (!AudioManager::Instance().Startup(nativeHandle_)) {
        return GameListener::AudioError;
    }
    ScopeGuard undoAudio([]() { AudioManager::Instance().Shutdown(); });

    // Input: one keyboard and one mouse from their registered plants.
    InputManager& input = InputManager::Instance();
    keyboard_ = input.CreateInstance(InputManager::KeyboardID);
    mouse_ = input.CreateInstance(InputManager::MouseID);
    ScopeGuard undoInput([&]() { destroyInput_(); });
    if (mouse_ != nullptr) {
        static_cast<Mouse*>(mouse_)->WinHand(nativeHandle_);
    }
    if (keyboard_ == nullptr || mouse_ == nullptr) {
        return GameListener::InputError;
    }

    // Thread pool.
    if (!threadPool_->Startup()) {
        threadPool_.reset();
        return GameListener::ThreadPoolError;
    }

    // Game-state manager, with the initial state pending until the first seam.
    stateManager_ = std::make_unique<Talvek::GameStateManager>(initialState_);
    undoInput.Dismiss();
    undoAudio.Dismiss();
    undoGraphics.Dismiss();
    return GameListener::None;
}

void Game::destroyInput_() {
    InputManager& input = InputManager::Instance();
    input.DestroyInstance(mouse_);
    input.DestroyInstance(keyboard_);
}

void Game::createCaches_() {
    Talvek::ThreadPool* pool = threadPool_.get();
    Talvek::GraphicsSystem* graphics = graphics_.get();
    textureCache_ = std::make_unique<Talvek::TextureCache>(pool, graphics);
    shaderCache_ = std::make_unique<Talvek::ShaderCache>(pool, graphics);
    materialCache_ = std::make_unique<Talvek::MaterialCache>(pool, graphics, textureCache_.get(), shaderCache_.get());
    modelCache_ = std::make_unique<Talvek::ModelCache>(pool, graphics, materialCache_.get());
    privateShaderCache_ = std::make_unique<Talvek::ShaderCache>(pool, graphics);
    privateTextureCache_ = std::make_unique<Talvek::TextureCache>(pool, graphics);
    privateMaterialCache_ = std::make_unique<Talvek::MaterialCache>(pool, graphics, privateTextureCache_.get(),
                                                                    privateShaderCache_.get());
    compositeMaterial_ = privateMaterialCache_->LoadImmediate(CompositeMaterialPath);
}

void Game::destroyCaches_() {
    // Models before the materials they name, materials before their textures and programs.
    if (modelCache_ != nullptr) {
        modelCache_->UnloadAll();
    }
    for (Talvek::MaterialCache* cache : {materialCache_.get(), privateMaterialCache_.get()}) {
        if (cache != nullptr) {
            cache->UnloadAll();
        }
    }
    for (Talvek::TextureCache* cache : {textureCache_.get(), privateTextureCache_.get()}) {
        if (cache != nullptr) {
            cache->UnloadAll();
        }
    }
    for (Talvek::ShaderCache* cache : {shaderCache_.get(), privateShaderCache_.get()}) {
        if (cache != nullptr) {
            cache->UnloadAll();
        }
    }
    modelCache_.reset();
    materialCache_.reset();
    privateMaterialCache_.reset();
    textureCache_.reset();
    privateTextureCache_.reset();
    shaderCache_.reset();
    privateShaderCache_.reset();
    compositeMaterial_ = MaterialCache::Handle();
}

void Game::destroyQuad_() {
    if (quadBuffer_ != nullptr) {
        quadBuffer_->Deinit();
        graphics_->DestroyVertexBuffer(quadBuffer_);
    }
    if (quadFormat_ != nullptr) {
        graphics_->DestroyVertexFormat(quadFormat_);
    }
}

void Game::update_() {
    const OS& os = OS::Instance();
    void* const& handle = window_ != nullptr ? window_->Handle() : nativeHandle_;
    while (!os.WindowClosed(handle) && !exiting_.load()) {
        if (taskManagerPending && os.OSControlInterrupt()) {
            taskManagerPending = false;
            os.WindowMinimize(handle);
        }

        // Audio is muted while the window is inactive or minimised; the game keeps running.
        bool visible = os.WindowVisible(handle);
        if (windowVisible_ && !visible) {
            windowVisible_ = false;
            AudioManager::Instance().Mute();
        } else if (!windowVisible_ && visible) {
            windowVisible_ = true;
            AudioManager::Instance().Unmute();
        }

        // One window message per iteration; a frame only when none was pending.
        if (!os.WindowUpdate(handle)) {
            continue;
        }
        syncPoint_.Synchronize();
        DrawFrame();

        // Ctrl+Alt+Del: exactly one Control key held with Alt, Delete just pressed.
        bool left = KeyboardBase::IsPressed(VirtualKey::LeftControl, 0);
        bool right = KeyboardBase::IsPressed(VirtualKey::RightControl, 0);
        if (left != right && KeyboardBase::IsPressed(VirtualKey::Alt, 0) &&
            KeyboardBase::IsTriggered(VirtualKey::Delete, 0) && !os.OSControlInterrupt()) {
            taskManagerPending = true;
        }
    }
}

void Game::threadUpdate_(void*) {
    float dt = measure_(updateLastCounter_);
    updateFrameTime_.store(dt);
    if (stateManager_ != nullptr && stateManager_->CurrentState() != nullptr) {
        stateManager_->CurrentState()->OnUpdate(dt * timeMultiplier_.load());
    }
}

void Game::updateSystems_(void*) {
    frameTime_ = measure_(mainLastCounter_);
    frameCounter_ += 1;
    fpsAccumulator_ += frameTime_;
    if (fpsAccumulator_ > 1.0f) {
        fps_ = frameCounter_;
        frameCounter_ = 0;
        while (fpsAccumulator_ > 1.0f) {
            fpsAccumulator_ -= 1.0f;
        }
    }
    AudioManager::Instance().Update(timeMultiplier_.load() * frameTime_);
    InputManager::Instance().Update(frameTime_);
}

void Game::DrawFrame() {
    graphics_->Begin();
    renderQueue_->SortCameras();
    renderQueue_->ObjectsDrawn(0);
    // Cameras draw in priority order, and a composited camera's result reaches the back
    // buffer right after the camera, so a later camera drawing straight into the back buffer
    // (the UI's) lands on top of it. The back buffer is cleared once, before the first
    // composited result, unless a camera already drew straight into it: clearing then would
    // wipe that camera.
    bool cleared = false;
    for (unsigned id : renderQueue_->CamerasOrdered()) {
        renderQueue_->DrawCamera(id);
        Camera* camera = renderQueue_->Camera(id);
        if (camera == nullptr) {
            continue;
        }
        Talvek::RenderTarget* target = camera->RenderTarget(0, 0);
        if (target == nullptr) {
            cleared = true;
            continue;
        }
        if (!camera->Composite()) {
            continue;
        }
        graphics_->ProjectionView(Matrix::Identity, Matrix::Identity);
        graphics_->World(Matrix::Identity);
        if (!cleared) {
            graphics_->Clear(Color(0.0f, 0.0f, 0.0f, 1.0f), true);
            cleared = true;
        }
        if (CompositorChain* chain = camera->CompositorChain()) {
            chain->Input(target);
            chain->Render();
            target = chain->Output();
        }
        composite_(target);
    }
    graphics_->ProjectionView(Matrix::Identity, Matrix::Identity);
    graphics_->World(Matrix::Identity);
    graphics_->End();
    graphics_->Swap();
}

void Game::composite_(Talvek::RenderTarget* target) {
    Material* material = compositeMaterial_.Get();
    if (material == nullptr || material->PassCount() == 0 || target == nullptr) {
        return;
    }
    CompositorTarget(target).BindMaterial(material, 0, 0);
    material->Begin(0);
    material->Update(0);
    quadBuffer_->Set(sizeof(float) * 5 + sizeof(uint32_t));
    graphics_->Draw(quadFormat_, TriangleStrip, 4, 0);
    material->End(0);
}

void Game::Shutdown() {
    syncPoint_.ReleaseLocks();
    syncPoint_.ClearAll();
    syncPoint_.FinishDeferredCalls();
    if (stateManager_ != nullptr && stateManager_->CurrentState() != nullptr) {
        stateManager_->Deinit();
    }
    syncPoint_.FinishDeferredCalls();
    for (GameListener* listener : Listeners()) {
        listener->OnShutdown();
    }
    unload_();
}

void Game::unload_() {
    stateManager_.reset();
    if (threadPool_ != nullptr) {
        threadPool_->Shutdown();
        threadPool_.reset();
    }
    destroyInput_();
    AudioManager::Instance().UnloadAll();
    AudioManager::Instance().Shutdown();
    renderQueue_.reset();
    if (graphics_ != nullptr) {
        destroyCaches_();
        destroyQuad_();
        graphics_->Shutdown();
        graphics_.reset();
    }
    factory_.reset();
    if (window_ != nullptr) {
        window_->Shutdown();
        window_.reset();
    }
    nativeHandle_ = nullptr;
}

std::string Game::trackAllocator_(uint32_t used, uint32_t total) {
    char text[96];
    std::snprintf(text, sizeof(text), "%.1f%% (%u/%uKB)", 100.0 * used / total, used / 1024u, total / 1024u);
    return text;
}

}  // namespace Talvek
