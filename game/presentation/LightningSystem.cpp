/*
 * Draws lightning bolts as textured ribbons along a randomly displaced curve. GenerateBolt samples
 * a curve from the control points into the component's path and shakes it; this happens on
 * awakening and again whenever UpdateJitter finds the interval passed. UpdateMesh turns the
 * current path into quads through BuildRibbon and queues them in index and vertex buffers shared
 * by the bolts. The curve, view-point and vertex scratch vectors are members reused from bolt to
 * bolt, so these methods must not run concurrently on one system.
 */
#include "game/presentation/LightningSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleRendererWiring.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/GameFactory.h"

namespace Quillmoor {

using Talvek::Vector2;
using Talvek::Vector3;

namespace {

const Talvek::SystemRegistrar lightningRegistrar(LightningSystem::Id, &LightningSystem::Create);

// The profile's value at point i of n: linear between the values spread evenly along the
// bolt; an empty profile is 0.
float profile(const std::vector<float>& values, unsigned i, unsigned n) {
    if (values.empty()) {
        return 0.0f;
    }
    // For three values and five points, point 1 gives s = 1/4 * 2 = 0.5, halfway between the first
    // two values. A single point takes the first value, which avoids dividing by zero.
    const float s = n > 1 ? float(i) / float(n - 1) * float(values.size() - 1) : 0.0f;
    const auto lo = static_cast<std::size_t>(std::floor(s));
    const auto hi = std::min(static_cast<std::size_t>(std::ceil(s)), values.size() - 1);
    const float f = s - float(lo);
    return (1.0f - f) * values[lo] + f * values[hi];
}

}  // namespace

// The order fixes the packed record of concept and world files.
const bool LightningSystem::attributesRegistered_ = [] {
    using S = LightningSystem;
    RegisterAttribute<S, uint32_t, &S::subdivision_, &defaultSubdivision_>("Subdivision");
    RegisterAttribute<S, float, &S::jitterInterval_, &defaultJitterInterval_>("JitterInterval");
    RegisterAttribute<S, Talvek::Color, &S::color_, &defaultColor_>("Color");
    RegisterAttribute<S, Talvek::FixedString, &S::materialFile_, &defaultMaterialFile_>("MaterialFile");
    RegisterAttribute<S, std::vector<Vector3>, &S::controlPoints_>("ControlPoints");
    RegisterAttribute<S, std::vector<float>, &S::jitterRadius_>("JitterRadius");
    RegisterAttribute<S, std::vector<float>, &S::thickness_>("Thickness");
    return true;
}();

Talvek::EntitySystem* LightningSystem::Create() { return new LightningSystem; }

Vector3 LightningSystem::Direction(const Vector3& v) {
    const float length = v.Length();
    // Coincident points give a zero vector here instead of a division by zero; the callers rely on
    // that.
    return length > 0.0f ? v / length : Vector3(0, 0, 0);
}

bool LightningSystem::Init() {
    RegisterColumn<&defaultSubdivision_>(subdivision_);
    RegisterColumn<&defaultJitterInterval_>(jitterInterval_);
    RegisterColumn<&defaultColor_>(color_);
    RegisterColumn<&defaultMaterialFile_>(materialFile_);
    RegisterColumn<nullptr>(controlPoints_);
    RegisterColumn<nullptr>(jitterRadius_);
    RegisterColumn<nullptr>(thickness_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultZero_>(timer_);
    RegisterColumn<nullptr>(path_);
    RegisterColumn<nullptr>(material_);
    return PostInit();
}

bool LightningSystem::PostInit() {
    if (Talvek::GraphicsSystem* graphics = Talvek::ParticleRendererWiring::Graphics(*this)) {
        std::vector<unsigned> indices;
        indices.reserve(6 * MAX_QUADS);
        for (unsigned k = 0; k < MAX_QUADS; ++k) {
            const unsigned q = 4 * k;
            // Two triangles share the diagonal q to q + 2: quad 1 gives 4, 5, 6 and 6, 7, 4. This
            // needs the corners in order around the quad, as BuildRibbon emits them.
            indices.insert(indices.end(), {q, q + 1, q + 2, q + 2, q + 3, q});
        }
        buffers_.Create(graphics, VERTEX_BYTES, indices);
    }
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<LightningSystem, &LightningSystem::UpdateJitter>(this));
    RegisterUpdate(6, Talvek::DelegateEx<float, void>::FromMethod<LightningSystem, &LightningSystem::UpdateMesh>(this));
    return true;
}

void LightningSystem::Deinit() {
    buffers_.Destroy();
    EntitySystem::Deinit();
}

void LightningSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    material_[i] = Talvek::ParticleRendererWiring::Load(*this, materialFile_[i]);
    transform_[i] = Talvek::TransformHandle();
    transform_[i] = ComponentEntity(i).Get<Talvek::TransformHandle>();
    // Gives the bolt a path at once, without waiting for the first jitter interval.
    GenerateBolt(i);
}

void LightningSystem::GenerateBolt(unsigned i) {
    std::vector<Vector3>& path = path_[i];
    path.clear();
    const std::vector<Vector3>& control = controlPoints_[i];
    if (control.empty()) {
        return;
    }
    // Counts points, not segments: 5 gives four segments, 1 gives a lone point that draws nothing,
    // and 0 leaves the path empty.
    const unsigned samples = subdivision_[i];
    for (unsigned k = 0; k < samples; ++k) {
        const float t = samples > 1 ? float(k) / float(samples - 1) : 0.0f;
        casteljau_.assign(control.begin(), control.end());
        // De Casteljau's scheme: neighbours are blended in place until one point is left. At t =
        // 0.5 the x values 0, 2, 8 become 1, 5 and then 3. The copy above keeps the control points
        // intact for the next sample.
        for (std::size_t n = casteljau_.size(); n > 1; --n) {
            for (std::size_t j = 0; j + 1 < n; ++j) {
                casteljau_[j] = casteljau_[j] * (1.0f - t) + casteljau_[j + 1] * t;
            }
        }
        path.push_back(casteljau_[0]);
    }
    const unsigned n = static_cast<unsigned>(path.size());
    // The two end points are left out, so the bolt stays attached to its first and last control
    // points. Writing p + 1 < n avoids the unsigned wrap that n - 1 would have on an empty path.
    for (unsigned p = 1; p + 1 < n; ++p) {
        const Vector3 t = Direction(Direction(path[p] - path[p - 1]) + Direction(path[p + 1] - path[p]));
        Vector3 e = t.Cross(Vector3(0, 1, 0));
        // A tangent along y makes the first cross product vanish, so x serves as the second axis.
        // e and f then span the plane across the bolt.
        if (e.LengthSquared() < Talvek::Math::EPSILON) {
            e = t.Cross(Vector3(1, 0, 0));
        }
        e = Direction(e);
        const Vector3 f = e.Cross(t);
        const float r = profile(jitterRadius_[i], p, n);
        const float theta = Talvek::Math::Random(0.0f, Talvek::Math::TAU);
        // Drawing the distance evenly from 0 to r gathers the points towards the curve; an empty
        // radius profile leaves them on it.
        const float rho = Talvek::Math::Random(0.0f, r);
        path[p] += e * (rho * std::cos(theta)) + f * (rho * std::sin(theta));
    }
}

void LightningSystem::UpdateJitter(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        timer_[i] += dt;
        // With an interval of 0.05 and steps of 0.02 the timer reads 0.02, 0.04, 0.06, so the
        // third update renews the bolt.
        if (timer_[i] > jitterInterval_[i]) {
            timer_[i] = 0.0f;   // what lies past the interval is dropped: one renewal a frame
            GenerateBolt(i);
        }
    }
}

void LightningSystem::BuildRibbon(unsigned i, const Talvek::Matrix& view, const Talvek::Matrix& cameraWorld,
                                  std::vector<Talvek::PositionUVColorVertex>& out) {
    const std::vector<Vector3>& path = path_[i];
    // The shared buffers hold MAX_QUADS segments: a longer bolt draws its first ones.
    const unsigned n = std::min(static_cast<unsigned>(path.size()), MAX_QUADS + 1);
    viewPoints_.clear();
    for (unsigned o = 0; o < n; ++o) {
        Vector3 v = path[o];
        view.Transform(v);
        // Without z, the directions below are measured in the view's xy plane alone.
        v.z = 0.0f;
        viewPoints_.push_back(v);
    }
    const Talvek::Color& colour = color_[i];
    for (unsigned o = 0; o < n; ++o) {
        const Vector3 previous = o > 0 ? viewPoints_[o] - viewPoints_[o - 1] : Vector3(0, 0, 0);
        const Vector3 next = o + 1 < n ? viewPoints_[o + 1] - viewPoints_[o] : Vector3(0, 0, 0);
        // The segments are summed at full length, so the longer neighbour weighs more; an end
        // point has just its one segment.
        const Vector3 d = Direction(previous + next);
        // Turns d by a quarter and takes half the thickness: d = (1, 0) with thickness 0.4 gives
        // (0, 0.2), so the two edges lie 0.4 apart.
        Vector3 side = Vector3(-d.y, d.x, 0) * (profile(thickness_[i], o, n) * 0.5f);
        cameraWorld.TransformVector(side);
        const Vector3& p = path[o];
        // An inner point is emitted twice, closing one quad at u = 1 and opening the next at u =
        // 0, so the texture repeats per segment. Three points give 2 + 4 + 2 = 8 vertices, two
        // quads; a single point gives none.
        if (o > 0) {
            out.emplace_back(p - side, Vector2(1, 1), colour);
            out.emplace_back(p + side, Vector2(1, 0), colour);
        }
        if (o + 1 < n) {
            out.emplace_back(p + side, Vector2(0, 0), colour);
            out.emplace_back(p - side, Vector2(0, 1), colour);
        }
    }
}

void LightningSystem::UpdateMesh(float) {
    Talvek::GameFactory* factory = World()->FactoryPtr();
    Talvek::RenderQueue* queue = factory != nullptr ? factory->RenderQueue() : nullptr;
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    if (queue == nullptr || !buffers_.Ready() || !camera.Exists() || camera.GraphicsCamera() == nullptr) {
        return;
    }
    const Talvek::Matrix& view = camera.GraphicsCamera()->View();
    const Talvek::TransformHandle cameraTransform = camera.Transform();
    const Talvek::Matrix cameraWorld = cameraTransform.Exists() ? cameraTransform.World() : Talvek::Matrix::Identity;
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!Talvek::ParticleBuffers::MaterialReady(material_[i])) {
            continue;   // still loading: drawn once it is there
        }
        // BuildRibbon appends, so the previous bolt's vertices have to go first.
        vertices_.clear();
        BuildRibbon(i, view, cameraWorld, vertices_);
        if (vertices_.empty()) {
            continue;
        }
        const auto count = static_cast<unsigned>(vertices_.size());
        Talvek::PositionUVColorVertex* block = buffers_.Reserve(*queue, count);
        // Without room the bolt is left out of this frame, and the loop goes on to the next.
        if (block == nullptr) {
            continue;
        }
        std::copy(vertices_.begin(), vertices_.end(), block);
        const Talvek::Matrix& world = transform_[i].Exists() ? transform_[i].World() : Talvek::Matrix::Identity;
        // Four vertices make a quad of six indices, so 8 vertices give 12. The count is a multiple
        // of 4, so dividing first loses nothing.
        buffers_.Queue(*queue, count / 4 * 6, true, world, material_[i], LAYER);
    }
}

}  // namespace Quillmoor
