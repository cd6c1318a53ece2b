// The process-wide state of the deferred lighting: the lit camera (whose first MRT group is
// the G-buffer: albedo, depth, normal, luminance; group 1 target 0 the forward colour),
// every live light in order of creation, the world's shadow-source system, the lit camera's
// view-projection and its inverse, and the ambient colour. The light systems, the shadow
// systems and the game's compositor passes share it; nobody keeps a pointer to it.
//
// Threads: the camera, the list and the shadow-source system change only in component hooks
// and system setup (main thread, update thread parked). The ambient colour is written on the
// update thread and published at the seam; the matrices and every Render run on the main
// thread. Instance() is first called before the update thread starts.
#pragma once

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/templates/IntrusiveList.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/ModelCache.h"
#include "game/presentation/Light.h"

namespace Talvek {
class Camera;
class GameFactory;
class Material;
class RenderTarget;
class World;
}  // namespace Talvek

namespace Quillmoor {

class ShadowSourceSystem;

class LightManager {
public:
    using LightList = Talvek::IntrusiveList<Light, TALVEK_IL_OFFSET(Light, next_), TALVEK_IL_OFFSET(Light, prev_)>;

    // G-buffer targets of group 0.
    enum GBuffer : unsigned { Albedo = 0, Depth = 1, Normal = 2, Luminance = 3, GBufferTargets = 4 };

    // Made on first use; an exit hook unlinks the lights still listed and deletes it.
    static LightManager& Instance();

    // Links the light at the tail of the list.
    void AddLight(Light* light);
    // Unlinks the light (clearing its links); a light that is not linked is ignored.
    void RemoveLight(Light* light);
    // Recomputes the matrices from the lit camera and draws every enabled light into the
    // bound target; nothing without a lit camera (main thread).
    void RenderLights();
    // Publishes every light's values and the ambient colour for drawing.
    void Publish();
    // Has Publish run at the world's next seam (once however often it is asked for in a
    // frame), or at once in a world without a handshake. Update thread.
    void QueuePublish(const Talvek::World* world);

    Talvek::Camera* Camera() const { return camera_; }
    void Camera(Talvek::Camera* camera) { camera_ = camera; }
    const LightList& Lights() const { return lights_; }
    ShadowSourceSystem* ShadowSources() const { return shadowSources_; }
    void ShadowSources(ShadowSourceSystem* system) { shadowSources_ = system; }
    const Talvek::Matrix& ViewProjection() const { return viewProjection_; }
    const Talvek::Matrix& InverseViewProjection() const { return inverseViewProjection_; }
    // The ambient colour as the update thread last set it.
    const Talvek::Color& Ambient() const { return ambient_; }
    void Ambient(const Talvek::Color& colour) { ambient_ = colour; }
    // The ambient colour as last published (main thread).
    const Talvek::Color& DrawnAmbient() const { return drawnAmbient_; }

    // A target of the lit camera, or null without a camera or such a target.
    Talvek::RenderTarget* Target(unsigned index, unsigned group = 0) const;

    // The cache the passes and lights load their materials from: the one set here (tests,
    // tools), else the Game's.
    Talvek::MaterialCache* Materials() const;
    void Materials(Talvek::MaterialCache* cache) { materials_ = cache; }
    // The material cache of a world's factory, else Materials().
    static Talvek::MaterialCache* MaterialsOf(const Talvek::GameFactory* factory);

    // The model cache of a world's factory, else the Game's.
    static Talvek::ModelCache* ModelsOf(const Talvek::GameFactory* factory);

    // Lists a light its system has just made and starts its loads; returns it.
    template <class T>
    static T* Adopt(T* light) {
        Instance().AddLight(light);
        light->Load();
        return light;
    }
    // Unloads, unlists and deletes a system's light and clears the pointer; null is ignored.
    template <class T>
    static void Dispose(T*& light) {
        if (light != nullptr) {
            light->Unload();
            Instance().RemoveLight(light);
            delete light;
            light = nullptr;
        }
    }

    // A material that is loaded, whose pass 0 program is loaded too.
    static bool Ready(const Talvek::MaterialCache::Handle& material);
    // Makes the target the source of a sampler of pass 0; a missing sampler binds nothing.
    static void Bind(Talvek::Material* material, unsigned sampler, Talvek::RenderTarget* target);
    // Runs the call at the next seam of the world's handshake, or at once in a world driven
    // without one (tests, tools).
    static void AtSeam(const Talvek::World* world, const Talvek::SyncPoint::Function& call, void* data);

private:
    LightManager() = default;
    ~LightManager() { lights_.Clear(); }
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;
    static void publishAt_(void* manager);

    Talvek::Camera* camera_ = nullptr;
    LightList lights_;
    ShadowSourceSystem* shadowSources_ = nullptr;
    Talvek::Matrix viewProjection_;
    Talvek::Matrix inverseViewProjection_;
    Talvek::Color ambient_{0.1f, 0.1f, 0.1f, 1.0f};
    Talvek::Color drawnAmbient_{0.1f, 0.1f, 0.1f, 1.0f};
    Talvek::MaterialCache* materials_ = nullptr;
    bool publishQueued_ = false;
};

}  // namespace Quillmoor
