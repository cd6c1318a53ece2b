/*
 * Pins an icon over an object in the world and fades it with the player's distance and the
 * camera's view. Waking a component turns its two names into transform handles and fetches the
 * entity's own sprite and resize. Update then draws the opacity from the decision of the update
 * before, takes a new decision and rewrites the timer to match it. Scripts reach the same decision
 * through the enabled flag, which the native at the top sets.
 */
#include "game/ui/UIOverlayInteractIconSystem.h"

#include <algorithm>

#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/ui/ScreenFamily.h"
#include "game/framework/ScriptArgs.h"

using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar iconRegistrar(UIOverlayInteractIconSystem::Id, &UIOverlayInteractIconSystem::Create);

// "EnableIconInteraction" (id, bool): hands back its last argument when it changes nothing.
SQInteger enableIconInteraction(HSQUIRRELVM vm) {
    // Squirrel keeps the call's environment in slot 1, so the two arguments sit in slots 2 and 3.
    const ScriptArgs args(vm);
    const Talvek::EntityHandle entity = args.Entity(2);
    UIOverlayInteractIconHandle icon;
    if (args.Count() == 2 && entity.Exists()) {
        icon = entity.Get<UIOverlayInteractIconHandle>();
    }
    // Covers a wrong argument count, a missing entity and an entity without this component;
    // Enabled would go through a null system otherwise.
    if (!icon.Exists()) {
        return 1;
    }
    icon.Enabled(args.IsTrue(3));
    return 0;
}

const bool nativeRegistered = ScriptNativeRegistry::Register("EnableIconInteraction", &enableIconInteraction);
}  // namespace

// As the initialiser of a static member this lambda may name the private columns, and it runs
// before main.
const bool UIOverlayInteractIconSystem::attributesRegistered_ = [] {
    using S = UIOverlayInteractIconSystem;
    RegisterAttribute<S, Talvek::FixedString, &S::targetName_, &defaultTargetName_>("TargetName");
    RegisterAttribute<S, Talvek::FixedString, &S::trackerName_, &defaultTrackerName_>("TrackerName");
    RegisterAttribute<S, float, &S::visibleRange_, &defaultVisibleRange_>("VisibleRange");
    RegisterAttribute<S, bool, &S::enabled_, &defaultEnabled_>("Enabled");
    return true;
}();

Talvek::EntitySystem* UIOverlayInteractIconSystem::Create() { return new UIOverlayInteractIconSystem; }

// Nothing else here sizes these vectors, yet Update indexes them all with one component index, so
// a new column has to be registered here too.
bool UIOverlayInteractIconSystem::Init() {
    RegisterColumn<&defaultTargetName_>(targetName_);
    RegisterColumn<&defaultTrackerName_>(trackerName_);
    RegisterColumn<&defaultVisibleRange_>(visibleRange_);
    RegisterColumn<&defaultEnabled_>(enabled_);
    RegisterColumn<nullptr>(target_);
    RegisterColumn<nullptr>(tracker_);
    RegisterColumn<nullptr>(sprite_);
    RegisterColumn<nullptr>(resize_);
    RegisterColumn<&defaultDepth_>(depth_);
    RegisterColumn<nullptr>(fadeTimer_);
    RegisterColumn<&defaultFadeTime_>(fadeTime_);
    RegisterColumn<nullptr>(shown_);
    return PostInit();
}

bool UIOverlayInteractIconSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<UIOverlayInteractIconSystem,
                                                                  &UIOverlayInteractIconSystem::Update>(this));
    return true;
}

// Any of the four handles may end up empty, and Update then passes the icon over. A later change
// of either name has no effect until the component wakes again.
void UIOverlayInteractIconSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    target_[i] = ScreenFamily::Member<Talvek::TransformHandle>(World(), targetName_[i].Str());
    tracker_[i] = ScreenFamily::Member<Talvek::TransformHandle>(World(), trackerName_[i].Str());
    const Talvek::EntityHandle own = ComponentEntity(i);
    sprite_[i] = {};
    resize_[i] = {};
    sprite_[i] = own.Get<Talvek::SpriteHandle>();
    resize_[i] = own.Get<Talvek::UIResizeHandle>();
}

namespace {
// The translation of a cached world matrix, read in place.
Vector3 translation(const Talvek::Matrix& world) { return Vector3(world[0][3], world[1][3], world[2][3]); }

// InView's test, which the update runs inline.
inline bool clipTest(const Talvek::Matrix& projectionView, const Vector3& point, Vector3& device) {
    Talvek::Vector4 clip(point.x, point.y, point.z, 1.0f);
    projectionView.Transform(clip);
    const float w = clip.w;
    // A point behind the camera has a negative w and fails the x bounds. The last test stops w =
    // 0, which the others let through for an all-zero point, before the division. Clip (1, -2, 3,
    // 4) passes and lands at (0.25, -0.5, 0.75).
    if (clip.x < -w || clip.x > w || clip.y < -w || clip.y > w || clip.z < 0.0f || clip.z > w || !(w > 0.0f)) {
        return false;
    }
    device = Vector3(clip.x / w, clip.y / w, clip.z / w);
    return true;
}
}  // namespace

// The six planes of the view, tested in clip space: -w <= x, y <= w and 0 <= z <= w.
bool UIOverlayInteractIconSystem::InView(const Talvek::Matrix& projectionView, const Vector3& point, Vector3& device) {
    return clipTest(projectionView, point, device);
}

void UIOverlayInteractIconSystem::Update(float dt) {
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    const bool haveCamera = camera.Exists();
    // Built once for all icons. The empty matrix is never used for a test, because haveCamera is
    // checked before clipTest.
    const Talvek::Matrix projectionView = haveCamera ? camera.Projection() * camera.View() : Talvek::Matrix();
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!target_[i].Exists() || !tracker_[i].Exists() || !sprite_[i].Exists() || !resize_[i].Exists()) {
            continue;
        }
        fadeTimer_[i] += dt;
        const float f = std::clamp(fadeTimer_[i] / fadeTime_[i], 0.0f, 1.0f);
        const float opacity = shown_[i] != 0 ? Talvek::Interpolation::Linear(f) : 1.0f - Talvek::Interpolation::Linear(f);
        sprite_[i].Opacity(opacity);

        const Vector3 target = translation(target_[i].World());
        const float range = visibleRange_[i];
        Vector3 device;
        // Squares are compared to save the root: at range 5 an offset of (3, 0, 4) gives 25 <= 25
        // and still counts. The clip test comes last, so device is filled whenever shown is true.
        const bool shown = enabled_[i] != 0 && (target - translation(tracker_[i].World())).LengthSquared() <= range * range &&
                           haveCamera && clipTest(projectionView, target, device);
        // The fade carries on from the opacity reached, whichever way it now runs.
        shown_[i] = shown ? 1 : 0;
        // Example with a fade time of 0.5 and a linear curve: an icon at opacity 0.4 that goes out
        // of range gets the timer (1 - 0.4) * 0.5 = 0.3, which reads back as 1 - 0.6 = 0.4, so
        // nothing jumps. The rewrite also keeps the timer from growing past the fade time.
        fadeTimer_[i] = (shown ? opacity : 1.0f - opacity) * fadeTime_[i];
        // Out of view device holds no result, so an icon fading out stays where it was last
        // placed.
        if (shown) {
            ScreenFamily::Place(resize_[i], Vector3(device.x, device.y, depth_[i]));
        }
    }
}

}  // namespace Quillmoor
