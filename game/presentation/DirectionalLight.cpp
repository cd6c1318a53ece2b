/*
 * Lights the whole screen with one textured quad per light. Load takes a share of the quad's
 * buffers and requests the material, and Unload gives both back. The setters change only the
 * working direction and colour; Publish copies them into the drawn pair, which is the pair Render
 * reads, so a new value shows only after the next Publish. Render binds the G-buffer targets,
 * fills the constant buffer and draws.
 */
#include "game/presentation/DirectionalLight.h"

#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/PerSystemShare.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/graphics/device/VertexFormat.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {

// (x, y, z, u, v) of a triangle strip over clip space, texture (0, 0) at the top left.
const float quadVertices[20] = {-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, -1, 1, 0, 0, 0, 1, 1, 0, 1, 0};
// Five floats of 4 bytes make 20. This has to match the vertex format built in Load: 12 bytes of
// position, then 8 of texture coordinate.
constexpr unsigned QuadStride = 20;
constexpr unsigned TriangleStrip = 5;

}  // namespace

// The function-local static is built on first use, so it does not depend on the order in which
// source files initialise their statics.
Talvek::PerSystemShare<DirectionalLight::Quad>& DirectionalLight::quads_() {
    static Talvek::PerSystemShare<Quad> share;
    return share;
}

unsigned DirectionalLight::QuadUsers(Talvek::GraphicsSystem* graphics) { return quads_().Users(graphics); }

void DirectionalLight::Load() {
    // The quad_ test keeps a repeated Load from taking a second share, which a single Unload would
    // not give back.
    if (graphics_ != nullptr && quad_ == nullptr) {
        quad_ = &quads_().Acquire(graphics_, [](Talvek::GraphicsSystem* graphics, Quad& quad) {
            // Input layouts take fixed locations by semantic here: no shader is needed to match.
            graphics->CreateVertexFormat(quad.format);
            quad.format->AddAttribute(Talvek::Gpu::SemanticPosition, 0, Talvek::Gpu::FormatRGB32Float);
            quad.format->AddAttribute(Talvek::Gpu::SemanticTexcoord, 0, Talvek::Gpu::FormatRG32Float);
            quad.format->Apply(nullptr);
            graphics->CreateVertexBuffer(quad.vertices);
            // Refused: reported by the GPU layer; the lights then draw nothing.
            (void)quad.vertices->Init(const_cast<float*>(quadVertices), sizeof(quadVertices), false);
        });
    }
    if (materials_ != nullptr) {
        material_ = materials_->Load(MaterialPath);
    }
}

void DirectionalLight::Unload() {
    if (material_.Valid()) {
        material_.Cache()->Unload(material_);
    }
    // A light that never took a share, for instance one made without a graphics system, has
    // nothing to release.
    if (quad_ == nullptr) {
        return;
    }
    // The pointer is dropped before the release, since the last release destroys what it points
    // to.
    quad_ = nullptr;
    quads_().Release(graphics_, [](Talvek::GraphicsSystem* graphics, Quad& quad) {
        quad.vertices->Deinit();
        graphics->DestroyVertexBuffer(quad.vertices);
        graphics->DestroyVertexFormat(quad.format);
    });
}

void DirectionalLight::Publish() {
    Light::Publish();
    drawnDirection_ = direction_;
    drawnColour_ = colour_;
}

void DirectionalLight::Render() {
    LightManager& manager = LightManager::Instance();
    // The camera test also guards the Position() call below. While the material is not ready the
    // light draws nothing.
    if (!LightManager::Ready(material_) || quad_ == nullptr || manager.Camera() == nullptr) {
        return;
    }
    Talvek::Material* material = material_.Get();
    for (unsigned t = 0; t < LightManager::GBufferTargets; ++t) {
        LightManager::Bind(material, t, manager.Target(t));
    }
    Talvek::ShaderProgram* program = material->Shader(0).Get();
    void* mapped = nullptr;
    program->Map(mapped, 0);
    // mapped starts null, so a Map that yields no memory skips both the writes and the Unmap.
    if (mapped != nullptr) {
        LightConstants out(mapped);
        // The matrix fills bytes 0 to 63 (16 floats of 4 bytes). The three four-float values
        // follow at 64, 80 and 96, so the block ends at byte 112.
        out.Put(0, manager.InverseViewProjection());
        out.Put(64, Talvek::Vector4(drawnDirection_.x, drawnDirection_.y, drawnDirection_.z, 0));
        out.Put(80, LightConstants::LightColour(drawnColour_));
        out.Put(96, LightConstants::Point(manager.Camera()->Position()));
        program->Unmap(0);
    }
    material->Begin(0);
    quad_->vertices->Set(QuadStride);
    // Four vertices of a strip give the two triangles that cover the screen.
    graphics_->Draw(quad_->format, TriangleStrip, 4, 0);
    material->End(0);
}

}  // namespace Quillmoor
