/*
 * Gives each shadow source its own map and orthographic camera, and keeps that camera fitted to
 * the casters in the main camera's view. Awaking a component builds both and registers the camera
 * with the render queue; its deinit undoes this. Each update, Fit joins the casters' boxes and
 * lets FitBox write a view and a projection into the columns. ApplyMatrices later copies those
 * columns into the cameras at the seam, so the update itself does not touch a shadow camera's
 * matrices.
 */
#include "game/presentation/ShadowSourceSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/core/Log.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/render/RenderQueue.h"
#include "game/presentation/LightManager.h"
#include "game/presentation/ShadowCasterSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar sourceRegistrar(ShadowSourceSystem::Id, &ShadowSourceSystem::Create);
}  // namespace

// The registration runs as a side effect of initialising this constant; the stored true carries no
// information.
const bool ShadowSourceSystem::attributesRegistered_ = [] {
    using S = ShadowSourceSystem;
    RegisterAttribute<S, unsigned, &S::resolution_, &defaultShadowMapResolution_>("ShadowMapResolution");
    return true;
}();

Talvek::EntitySystem* ShadowSourceSystem::Create() { return new ShadowSourceSystem; }

bool ShadowSourceSystem::Init() {
    RegisterColumn<&defaultShadowMapResolution_>(resolution_);
    RegisterColumn<nullptr>(camera_);
    RegisterColumn<nullptr>(cameraId_);
    RegisterColumn<nullptr>(map_);
    RegisterColumn<nullptr>(light_);
    RegisterColumn<nullptr>(view_);
    RegisterColumn<nullptr>(projection_);
    return PostInit();
}

bool ShadowSourceSystem::PostInit() {
    RegisterUpdate(5, Talvek::DelegateEx<float, void>::FromMethod<ShadowSourceSystem, &ShadowSourceSystem::Fit>(this));
    LightManager::Instance().ShadowSources(this);
    return true;
}

void ShadowSourceSystem::Deinit() {
    // The manager holds a single pointer, and a later world's PostInit replaces it. If world B has
    // registered by the time world A is torn down, the pointer is B's and has to stay.
    if (LightManager::Instance().ShadowSources() == this) {
        LightManager::Instance().ShadowSources(nullptr);
    }
    EntitySystem::Deinit();
}

void ShadowSourceSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    // Set before the early return below, because DeinitComponent compares against NoCamera to
    // decide whether there is a camera to unregister.
    cameraId_[i] = Talvek::RenderQueue::NoCamera;
    light_[i] = entity.Get<DirectionalLightHandle>();
    // The map and camera are still made without a light; Fit, ForEachShadow and ForEachCamera test
    // the light handle and pass over such a source.
    if (!light_[i].Exists()) {
        Talvek::Log::Warning("ShadowSource of entity \"%s\" has no DirectionalLight: it casts no shadow",
                             entity.Name().c_str());
    }
    Talvek::GameFactory* factory = Talvek::FactoryOf(World());
    Talvek::GraphicsSystem* graphics = factory != nullptr ? factory->GraphicsSystem() : nullptr;
    if (graphics == nullptr) {
        return;
    }
    unsigned resolution = resolution_[i];
    // 16384 is kept, while 0 and 16385 both become 512. Only the local copy changes, so the column
    // still holds the value that was configured.
    if (resolution == 0 || resolution > MaxResolution) {
        Talvek::Log::Warning("ShadowSource of entity \"%s\": ShadowMapResolution %u is not 1 to %u; %u is used",
                             entity.Name().c_str(), resolution, MaxResolution, FallbackResolution);
        resolution = FallbackResolution;
    }
    graphics->CreateRenderTarget(map_[i]);
    const Talvek::Vector2 size(static_cast<float>(resolution), static_cast<float>(resolution));
    // Refused: reported by the GPU layer; the camera then draws into an empty target.
    (void)map_[i]->Init(size, R32Float, false, true);
    auto* camera = new Talvek::Camera(graphics);
    camera->BindDepth(true);
    camera->ClearColor(Talvek::Color(1, 1, 1, 1));
    camera->ClearDepth(true);
    camera->ClearRenderTarget(true);
    camera->Composite(false);
    camera->MRTGroupCount(1);
    camera->RenderTargets({map_[i]}, 0);
    camera_[i] = camera;
    cameraId_[i] = factory->RenderQueue() != nullptr ? factory->RenderQueue()->RegisterCamera(camera)
                                                     : Talvek::RenderQueue::NoCamera;
}

void ShadowSourceSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    Talvek::GameFactory* factory = Talvek::FactoryOf(World());
    // The queue has to let go of the camera before it is deleted below, and the camera, which
    // renders into the map, goes before the map.
    if (factory != nullptr && factory->RenderQueue() != nullptr && cameraId_[i] != Talvek::RenderQueue::NoCamera) {
        factory->RenderQueue()->UnregisterCamera(cameraId_[i]);
    }
    cameraId_[i] = Talvek::RenderQueue::NoCamera;
    delete camera_[i];
    camera_[i] = nullptr;
    if (map_[i] != nullptr) {
        map_[i]->Deinit();
        factory->GraphicsSystem()->DestroyRenderTarget(map_[i]);
        map_[i] = nullptr;
    }
}

void ShadowSourceSystem::FitBox(const Talvek::AABB& box, const Talvek::Vector3& toLight, const Talvek::Vector3& from,
                                Talvek::Matrix& view, Talvek::Matrix& projection) {
    using Talvek::Vector3;
    const Vector3 lo = box.Min(), hi = box.Max();
    const Vector3 corners[8] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z},
                                {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
    const float length = toLight.Length();
    // A light without a direction shines straight down.
    const Vector3 l = length > 1e-6f ? toLight / length : Vector3::UnitY;
    // Distances along the light axis, measured from `from`. With l = (0, 1, 0), `from` at height
    // 10 and a box from height 0 to 4, dmin is -10 and dmax is -6, so the eye lands at height 4,
    // level with the box's top, and the depth range is 4.
    float dmin = (corners[0] - from).Dot(l), dmax = dmin;
    for (const Vector3& c : corners) {
        const float d = (c - from).Dot(l);
        dmin = std::min(dmin, d);
        dmax = std::max(dmax, d);
    }
    const Vector3 eye = from + l * dmax;
    const Vector3 f = -l;
    Vector3 r = Vector3::UnitY.Cross(f);
    if (r.LengthSquared() < 1e-12f) {
        // Straight up or down, the up axis gives no right vector: take the z axis instead.
        r = Vector3(0, 0, 1).Cross(f);
    }
    r.Normalize();
    const Vector3 u = f.Cross(r);
    // The axes r, u and f and the eye form the columns of the camera's world matrix. Its inverse
    // puts the eye at the origin and f along +z, so a corner at distance d gets depth dmax - d,
    // which runs from 0 to dmax - dmin as the projection expects.
    const Talvek::Matrix world{r.x, u.x, f.x, eye.x, r.y, u.y, f.y, eye.y, r.z, u.z, f.z, eye.z, 0, 0, 0, 1};
    view = world.AffineInversed();
    float ex = 0, ey = 0;
    // Corners are taken by value because Transform changes its argument in place. The extents are
    // measured from the axis through the eye, not from the box's centre: corners spanning x from 2
    // to 6 give ex = 6 and a width of 12, which covers -6 to 6.
    for (Vector3 c : corners) {
        view.Transform(c);
        ex = std::max(ex, std::fabs(c.x));
        ey = std::max(ey, std::fabs(c.y));
    }
    // A flat box would give a projection that divides by zero.
    projection = Talvek::Matrix::Ortho(2 * std::max(ex, MinExtent), 2 * std::max(ey, MinExtent), 0,
                                       std::max(dmax - dmin, MinExtent));
}

void ShadowSourceSystem::Fit(float) {
    const Talvek::CameraHandle main = Talvek::CameraSystem::MainCamera();
    if (!main.Exists() || main.GraphicsCamera() == nullptr || World()->VisibleEntities().empty()) {
        return;
    }
    // Requested before the returns below, so the cameras are handed their matrices even in a frame
    // that fits nothing new; the columns then still hold the previous fit.
    LightManager::AtSeam(
        World(), Talvek::SyncPoint::Function::FromMethod<ShadowSourceSystem, &ShadowSourceSystem::ApplyMatrices>(this),
        nullptr);
    const auto* casters = static_cast<const ShadowCasterSystem*>(World()->SystemByType(ShadowCasterSystem::Id));
    if (casters == nullptr) {
        return;
    }
    const auto& frustum = main.GraphicsCamera()->Frustum();
    Talvek::AABB box;
    casters->ForEachBox([&](const Talvek::AABB& caster) {
        // A caster that is only partly in view joins with its whole box. The first one replaces
        // the empty box instead of being joined to it.
        if (caster.Intersect(frustum)) {
            box = box.Exists() ? box.Join(caster) : caster;
        }
    });
    if (!box.Exists()) {
        // No caster in view: the cameras keep their last fit.
        return;
    }
    const Talvek::TransformHandle transform = main.Transform();
    const Talvek::Vector3 from = transform.Exists() ? transform.WorldPosition() : main.GraphicsCamera()->Position();
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        if (light_[*it].Exists()) {
            // Direction points the way the light shines, so it is negated to point towards the
            // light. All sources share the same box and viewpoint and differ only in this vector.
            FitBox(box, -light_[*it].Direction(), from, view_[*it], projection_[*it]);
        }
    }
}

void ShadowSourceSystem::ApplyMatrices(void*) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        if (camera_[*it] != nullptr) {
            camera_[*it]->View(view_[*it]);
            camera_[*it]->Projection(projection_[*it]);
        }
    }
}

}  // namespace Quillmoor
