/*
 * Runs a stack of diagnostic windows and draws their panels through a camera of its own. Init
 * builds the shared quad, the material and the camera; Update passes input and time to the
 * windows; Render lets each window queue its drawing, which for a panel ends in DrawWindowQuad.
 * That call only stores a small record in the queue's memory, and QuadRecord::draw issues the GPU
 * draw later, when the queue calls back. The quad, the vertex format and the UI itself must
 * therefore outlive the queued draws.
 */
#include "engine/diagnostics/DiagnosticsUI.h"

#include <cstring>
#include <new>

#include "engine/foundation/os/Keyboard.h"
#include "engine/foundation/os/VirtualKey.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/render/RenderObject.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/graphics/device/VertexFormat.h"

namespace Talvek {

namespace {
constexpr unsigned FORMAT_RGBA8 = 28;
constexpr unsigned TRIANGLE_STRIP = 5;
constexpr unsigned COLOUR_OFFSET = 64;   // of the panel colour in constant buffer 0
constexpr unsigned char PANEL_LAYER = 1;
}  // namespace

DiagnosticsUI::DiagnosticsUI(Talvek::GraphicsSystem* graphics, Talvek::MaterialCache* materials,
                             Talvek::RenderQueue* queue)
    : graphics_(graphics), materials_(materials), queue_(queue) {}

DiagnosticsUI::~DiagnosticsUI() { Clear(); }

Vector2 DiagnosticsUI::ScreenSize() const { return graphics_ != nullptr ? graphics_->Size() : Vector2(0.0f, 0.0f); }

// The size is remembered even without a camera, because Update compares against it to notice a
// resize.
void DiagnosticsUI::projection_(const Vector2& screen) {
    screenSize_ = screen;
    if (camera_ != nullptr) {
        camera_->Projection(Matrix::Ortho(screen.x, screen.y, 0.0f, 10000.0f));
    }
}

void DiagnosticsUI::Init() {
    // A unit quad hanging down and to the right of the origin, drawn as a triangle strip.
    PositionColorVertex quad[4];
    // Strip order is top-left, bottom-left, top-right, bottom-right, so the two triangles share
    // the diagonal. Y runs down to -1 because the world's y axis points up.
    const Vector3 corners[4] = {Vector3(0, 0, 0), Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(1, -1, 0)};
    for (unsigned i = 0; i < 4; ++i) {
        quad[i].position = corners[i];
        quad[i].colour = 0xFFFFFFFFu;
    }
    graphics_->CreateVertexFormat(vertexFormat_);
    PositionColorVertex::Format(vertexFormat_);
    graphics_->CreateVertexBuffer(vertexBuffer_);
    (void)vertexBuffer_->Init(quad, sizeof(quad), false);   // refused: reported by the GPU layer, draws nothing
    material_ = materials_->LoadImmediate(MaterialPath);

    const Vector2 screen = ScreenSize();
    graphics_->CreateRenderTarget(target_);
    (void)target_->Init(screen, FORMAT_RGBA8, true, false);   // refused: reported by the GPU layer, stays empty
    camera_ = new Talvek::Camera(graphics_);
    camera_->MRTGroupCount(1);
    camera_->RenderTargets({target_}, 0);
    camera_->BindDepth(false);
    camera_->ClearColor(Talvek::Color(0, 0, 0, 0));
    camera_->ClearRenderTarget(true);
    camera_->ClearDepth(true);
    camera_->Composite(true);
    // From z -5000 with a depth range of 10000, a window at the default depth of 100 lies 5100
    // units away, about the middle of the range.
    camera_->View(Matrix::LookAt(Vector3(0, 0, -5000), Vector3(0, 0, 0), Vector3(0, 1, 0)));
    camera_->Priority(CameraPriority);
    projection_(screen);
    cameraId_ = queue_->RegisterCamera(camera_);
}

void DiagnosticsUI::Deinit() {
    // Windows go first, while the graphics objects and the camera still exist for their components
    // to use.
    Clear();
    if (camera_ != nullptr) {
        // Unregistering comes before the delete, so the queue is not left with a pointer to a
        // freed camera.
        queue_->UnregisterCamera(cameraId_);
        delete camera_;
        camera_ = nullptr;
    }
    if (target_ != nullptr) {
        target_->Deinit();
        graphics_->DestroyRenderTarget(target_);
    }
    if (vertexBuffer_ != nullptr) {
        vertexBuffer_->Deinit();
        graphics_->DestroyVertexBuffer(vertexBuffer_);
    }
    if (vertexFormat_ != nullptr) {
        graphics_->DestroyVertexFormat(vertexFormat_);
    }
    material_ = MaterialCache::Handle();
}

void DiagnosticsUI::Clear() {
    // Each pass unlinks the front window, so the front is read afresh until the list is empty.
    while (DiagnosticWindow* window = windows_.Front()) {
        DestroyDiagnosticWindow(window);
    }
}

void DiagnosticsUI::AddDiagnosticWindow(DiagnosticWindow* window) {
    // The UI pointer has to be set before Init, since the components built there may reach the UI
    // through their window.
    window->UI(this);
    window->Init();
    windows_.PushFront(window);
}

void DiagnosticsUI::DestroyDiagnosticWindow(DiagnosticWindow*& window) {
    // A window of another UI is left untouched and its pointer unchanged; it is not linked in this
    // list.
    if (window == nullptr || window->UI() != this) {
        return;
    }
    windows_.Remove(window);
    // Deinit runs before the delete because it calls the virtual Destroy, and from the base
    // destructor a derived override would no longer be reached.
    window->Deinit();
    delete window;
    window = nullptr;
}

void DiagnosticsUI::Update(float dt) {
    if (KeyboardBase::IsPressed(VirtualKey::Control, 0) && KeyboardBase::IsTriggered(VirtualKey::Tab, 0) &&
        !KeyboardBase::IsPressed(VirtualKey::Alt, 0)) {
        visible_ = !visible_;
    }
    if (!visible_) {
        return;
    }
    const Vector2 screen = ScreenSize();
    // The squared length is compared, so the threshold is a change of 0.01 pixel.
    if ((screen - screenSize_).LengthSquared() > 0.0001f) {
        projection_(screen);
    }
    // The walk starts at the top-most window, and the first one to consume the input hides it from
    // those beneath.
    for (DiagnosticWindow* window : windows_) {
        if (window->UpdateInput()) {
            break;
        }
    }
    // The previous link is read after Update returns, so a window must not destroy itself inside
    // its own Update.
    for (DiagnosticWindow* window = windows_.Back(); window != nullptr; window = PreviousInList(windows_, window)) {
        window->Update(dt);
    }
}

void DiagnosticsUI::Render() {
    if (!visible_) {
        return;
    }
    for (DiagnosticWindow* window = windows_.Back(); window != nullptr; window = PreviousInList(windows_, window)) {
        window->Render();
    }
}

void DiagnosticsUI::DrawWindowQuad(const Vector3& position, const Vector2& size, const Talvek::Color& colour) {
    if (queue_ == nullptr || camera_ == nullptr) {
        return;
    }
    // The record lives in the queue's allocator, so nothing here deletes it, and the callback's
    // pointer is good only as long as that memory.
    void* memory = queue_->Allocator().Allocate(sizeof(QuadRecord));
    if (memory == nullptr) {
        return;
    }
    auto* record = new (memory) QuadRecord{this, colour};
    RenderObject object;
    // Scaling applies first, then the move: with size 150 x 150 at (-400, 300), the quad corner
    // (1, -1) lands on (-250, 150).
    RenderObject::Create(object, PANEL_LAYER, Matrix::Translation(position) * Matrix::Scale(size.x, size.y, 0.0f),
                         material_, RenderObject::DrawCallback::FromMethod<QuadRecord, &QuadRecord::draw>(record));
    queue_->AddRenderObject(object, cameraId_);
}

void DiagnosticsUI::QuadRecord::draw(RenderObject& object) {
    Material* material = object.material.Get();
    if (material == nullptr || object.pass >= material->PassCount()) {
        return;
    }
    ShaderProgram* program = material->Shader(object.pass).Get();
    // The colour has to fit behind its offset: with four floats the buffer needs at least 64 + 16
    // = 80 bytes, otherwise the copy below would run past its end.
    if (program == nullptr || program->BufferSize(0) < COLOUR_OFFSET + sizeof(Talvek::Color)) {
        return;
    }
    ui->graphics_->World(object.world);
    void* mapped = nullptr;
    program->Map(mapped, 0);
    if (mapped == nullptr) {
        return;
    }
    program->UpdateConstants(mapped, 0);
    // The colour is copied after UpdateConstants so that the material's own constants cannot
    // overwrite it.
    std::memcpy(static_cast<unsigned char*>(mapped) + COLOUR_OFFSET, &colour, sizeof(colour));
    program->Unmap(0);
    ui->vertexBuffer_->Set(sizeof(PositionColorVertex));
    ui->graphics_->Draw(ui->vertexFormat_, TRIANGLE_STRIP, 4, 0);
}

}  // namespace Talvek
