// The diagnostics layer: small semi-transparent windows drawn over the game picture through
// its own orthographic camera, shown and hidden with Ctrl+Tab. The UI owns its windows (the
// front of the list is the top-most one), the window quad and the camera; the graphics
// system, material cache and render queue are the caller's.
// Use: construct, Init once the graphics device and the caches run, Update and Render once a
// frame, Deinit before the device stops.
// Threads: Update and Render run on the thread that fills the render queue; the queued
// draws run on the main thread when the queue is drawn. No locks.
#pragma once

#include <cstdint>

#include "engine/foundation/math/Color.h"
#include "engine/diagnostics/DiagnosticWindow.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/resources/MaterialCache.h"

namespace Talvek {

class Camera;
class GraphicsSystem;
class RenderQueue;
class RenderTarget;
class VertexBuffer;
class VertexFormat;
struct RenderObject;

class DiagnosticsUI {
public:
    // Hidden, with nothing created.
    DiagnosticsUI(Talvek::GraphicsSystem* graphics, Talvek::MaterialCache* materials, Talvek::RenderQueue* queue);
    DiagnosticsUI(const DiagnosticsUI&) = delete;
    DiagnosticsUI& operator=(const DiagnosticsUI&) = delete;
    // Destroys the windows still open.
    ~DiagnosticsUI();

    static constexpr const char* MaterialPath = "Materials/Debug/Window.mat.bin";
    static constexpr unsigned CameraPriority = 100;

    // Makes the window quad, loads the window material at once, and makes and registers the
    // camera, which draws into a screen-sized target of its own that is composited over the
    // game picture.
    void Init();
    // Destroys every window and frees the quad and the camera.
    void Deinit();
    // Ctrl+Tab (without Alt) toggles; while shown, follows the screen size, offers input to
    // the windows from the top one down until one consumes it, and updates them bottom up.
    void Update(float dt);
    // While shown, queues every window bottom up: its components, then its panel.
    void Render();
    // Destroys every window.
    void Clear();
    // Queues a panel: its top-left corner at position (world pixels, z the depth), spanning
    // size to the right and downward, in the colour. Skipped for the frame when the queue's
    // allocator is full.
    void DrawWindowQuad(const Vector3& position, const Vector2& size, const Talvek::Color& colour);

    // Sets the window's UI, calls its Init and links it on top; the UI owns it.
    void AddDiagnosticWindow(DiagnosticWindow* window);
    // Unlinks, deinitialises and deletes a window; the pointer becomes null.
    void DestroyDiagnosticWindow(DiagnosticWindow*& window);
    const DiagnosticWindowList& Windows() const { return windows_; }

    bool Visible() const { return visible_; }
    void Visible(bool visible) { visible_ = visible; }
    // The graphics system's size in pixels.
    Vector2 ScreenSize() const;

    Talvek::GraphicsSystem* GraphicsSystem() const { return graphics_; }
    Talvek::MaterialCache* MaterialCache() const { return materials_; }
    Talvek::RenderQueue* RenderQueue() const { return queue_; }
    // The camera's id in the render queue, its camera and target (null before Init).
    unsigned CameraId() const { return cameraId_; }
    Talvek::Camera* Camera() const { return camera_; }
    Talvek::RenderTarget* RenderTarget() const { return target_; }

private:
    // What a queued panel needs on the main thread, in the queue's per-frame allocator.
    struct QuadRecord {
        DiagnosticsUI* ui;
        Talvek::Color colour;
        void draw(RenderObject& object);
    };

    void projection_(const Vector2& screen);

    DiagnosticWindowList windows_;
    Talvek::GraphicsSystem* graphics_;
    Talvek::MaterialCache* materials_;
    Talvek::RenderQueue* queue_;
    VertexFormat* vertexFormat_ = nullptr;
    VertexBuffer* vertexBuffer_ = nullptr;
    MaterialCache::Handle material_;
    Talvek::Camera* camera_ = nullptr;
    Talvek::RenderTarget* target_ = nullptr;
    unsigned cameraId_ = 0;
    Vector2 screenSize_{0.0f, 0.0f};
    bool visible_ = false;
};

}  // namespace Talvek
