// The entity system of component type "ShadowSource": an entity with a DirectionalLight and
// a ShadowSource gets an orthographic shadow camera of its own, drawing the shadow casters
// into a square R32F shadow map ("ShadowMapResolution" pixels a side, read when the
// component awakes; 0 or more than a device must offer fall back to 512). Every frame, after
// the visible list is rebuilt, the camera is fitted to the casters the main camera sees,
// looking along the light; the matrices reach the camera at the next seam. The "Lighting"
// pass then runs one shadow pass per source. A source without a DirectionalLight is logged
// and neither fitted nor drawn.
// Threads: updates on the update thread; component hooks where the world runs them; the
// camera's matrices are set at the seam; the Lighting pass reads the maps and cameras on the
// main thread.
#pragma once

#include <vector>

#include "engine/foundation/math/AABB.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/DirectionalLightSystem.h"

namespace Talvek {
class Camera;
class RenderTarget;
}  // namespace Talvek

namespace Quillmoor {

class ShadowSourceSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ShadowSource;
    static constexpr unsigned FallbackResolution = 512;
    // The largest texture every OpenGL 4.5 device must offer.
    static constexpr unsigned MaxResolution = 16384;
    // Extents of the fitted box below this are raised to it (a flat caster).
    static constexpr float MinExtent = 0.001f;
    static constexpr unsigned R32Float = 41;

    static inline const unsigned defaultShadowMapResolution_ = 512;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the fit in phase 5 and names this system the LightManager's shadow sources.
    bool PostInit() override;
    // Forgets being the shadow sources, then the base's teardown.
    void Deinit() override;
    // Makes the shadow map and camera and registers the camera.
    void AwakeComponent(unsigned* component) override;
    // Unregisters and frees the camera and the map.
    void DeinitComponent(unsigned* component) override;

    // Phase 5: the shadow cameras fitted to the casters the main camera sees.
    void Fit(float dt);
    // The fitted matrices handed to the cameras (at the seam).
    void ApplyMatrices(void* unused);

    // The view and orthographic projection of a camera looking along -toLight from the
    // light side of the box, just covering it: the box's corners seen from the point
    // `eye` = `from` + dmax * toLight. A light straight up or down takes (0, 0, 1) as its
    // second axis; extents below MinExtent are raised to it. toLight need not be normalised.
    static void FitBox(const Talvek::AABB& box, const Talvek::Vector3& toLight, const Talvek::Vector3& from,
                       Talvek::Matrix& view, Talvek::Matrix& projection);

    // Calls draw(shadow map, shadow camera) for each active source with a light (main thread).
    template <class Draw>
    void ForEachShadow(Draw draw) const {
        for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
            if (light_[*it].Exists() && camera_[*it] != nullptr && map_[*it] != nullptr) {
                draw(map_[*it], *camera_[*it]);
            }
        }
    }
    // Calls queue(shadow camera, camera id) for each active source with a light (update thread).
    template <class Queue>
    void ForEachCamera(Queue queue) const {
        for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
            if (light_[*it].Exists() && camera_[*it] != nullptr) {
                queue(*camera_[*it], cameraId_[*it]);
            }
        }
    }

    // The fitted matrices of a component (what the camera gets at the next seam).
    const Talvek::Matrix& View(unsigned* component) const { return view_[*component]; }
    const Talvek::Matrix& Projection(unsigned* component) const { return projection_[*component]; }
    Talvek::RenderTarget* ShadowMap(unsigned* component) const { return map_[*component]; }

private:
    std::vector<uint32_t> resolution_;
    std::vector<Talvek::Camera*> camera_;
    std::vector<uint32_t> cameraId_;
    std::vector<Talvek::RenderTarget*> map_;
    std::vector<DirectionalLightHandle> light_;
    std::vector<Talvek::Matrix> view_;
    std::vector<Talvek::Matrix> projection_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
