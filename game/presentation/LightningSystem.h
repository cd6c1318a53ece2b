// The entity system of component type "Lightning": draws lightning bolts. Each component
// holds a control polygon; the system samples its Bézier curve at "Subdivision" points,
// pushes the inner samples a random distance sideways ("JitterRadius" along the bolt),
// renews that jitter every "JitterInterval" (phase 3), and every frame (phase 6) turns the
// path into a ribbon of quads facing the main camera, "Thickness" wide, in "Color", drawn
// with its material from one shared dynamic vertex buffer and a fixed buffer of 1,024 quads.
// Other systems rewrite a bolt's "ControlPoints", "Thickness" and "Color" through
// LightningHandle. Threads: updates and the handle on the update thread; the hooks where the
// world adds components; the draw on the main thread from the frame's copied vertices.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/particles/ParticleBuffers.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class LightningSystem : public Talvek::EntitySystem {
public:
    using MaterialHandle = Talvek::ParticleBuffers::MaterialHandle;

    static constexpr unsigned Id = ComponentTypeId::Lightning;
    static constexpr unsigned MAX_QUADS = 1024;
    static constexpr unsigned VERTEX_BYTES = 4 * MAX_QUADS * Talvek::ParticleBuffers::VERTEX_BYTES;   // 98,304
    static constexpr uint8_t LAYER = 6;

    static inline const uint32_t defaultSubdivision_ = 10;
    static inline const float defaultJitterInterval_ = 0.01f;
    static inline const Talvek::Color defaultColor_{1, 1, 1, 1};
    static inline const Talvek::FixedString defaultMaterialFile_{"Materials/Default.mat.bin"};
    static inline const float defaultZero_ = 0.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Makes the shared buffers when the world can draw; registers the jitter and the ribbon.
    bool PostInit() override;
    void Deinit() override;
    // Starts the material's load, keeps the transform and builds the first path.
    void AwakeComponent(unsigned* component) override;

    // The jitter renewal of every active bolt whose timer passed its interval.
    void UpdateJitter(float dt);
    // This frame's ribbons, queued for the main camera.
    void UpdateMesh(float dt);

    // The unit vector of v; zero stays zero (coincident points give no direction). Shared by
    // the code that aims bolts.
    static Talvek::Vector3 Direction(const Talvek::Vector3& v);

    // The bolt's path (in its entity's space) as the last renewal made it.
    const std::vector<Talvek::Vector3>& Path(unsigned index) const { return path_[index]; }
    // Builds the bolt's path afresh: the curve's samples, then the jitter.
    void GenerateBolt(unsigned index);
    // The ribbon of a path, appended to out: one quad a segment, at most MAX_QUADS; the side
    // of each point taken in the view plane of view, turned back into the world by cameraWorld.
    void BuildRibbon(unsigned index, const Talvek::Matrix& view, const Talvek::Matrix& cameraWorld,
                     std::vector<Talvek::PositionUVColorVertex>& out);

private:
    friend class LightningHandle;

    std::vector<uint32_t> subdivision_;
    std::vector<float> jitterInterval_;
    std::vector<Talvek::Color> color_;
    std::vector<Talvek::FixedString> materialFile_;
    std::vector<std::vector<Talvek::Vector3>> controlPoints_;
    std::vector<std::vector<float>> jitterRadius_;
    std::vector<std::vector<float>> thickness_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<float> timer_;
    std::vector<std::vector<Talvek::Vector3>> path_;
    std::vector<MaterialHandle> material_;

    Talvek::ParticleBuffers buffers_;
    std::vector<Talvek::Vector3> viewPoints_;                  // scratch, kept between frames
    std::vector<Talvek::PositionUVColorVertex> vertices_;      // scratch, kept between frames
    std::vector<Talvek::Vector3> casteljau_;                   // scratch, kept between renewals

    static const bool attributesRegistered_;
};

// A Lightning component: the system and the component's stable index pointer.
class LightningHandle {
public:
    using SystemType = LightningSystem;

    LightningHandle() = default;
    LightningHandle(LightningSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }
    // The entity that owns the bolt.
    Talvek::EntityHandle Entity() const { return system_->ComponentEntity(*component_); }

    TALVEK_COLUMN_ACCESSORS(std::vector<Talvek::Vector3>, ControlPoints, controlPoints_)
    TALVEK_COLUMN_ACCESSORS(std::vector<float>, Thickness, thickness_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Color, Color, color_)

private:
    LightningSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
