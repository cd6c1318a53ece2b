/*
 * Moves an effect child to a requested point and fires particles there, for each active component.
 * AwakeComponent caches the children's transforms, so an emit does not search for them. Effects 0
 * and 2 burst the particle systems of the child's own children, while effects 1 and 3 burst the
 * one on the child itself. Both routes go through place_ first, because burst reads the child's
 * world transform.
 */
#include "game/presentation/EffectSetSystem.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar effectSetRegistrar(EffectSetSystem::Id, &EffectSetSystem::Create);

// Effect 0's counts by grandchild index; further grandchildren emit nothing.
constexpr unsigned SPARK_COUNTS[] = {25, 10};

// The particle system of an entity ready to emit, or null.
Talvek::ParticleSystem* particlesOf(const Talvek::EntityHandle& entity) {
    Talvek::ParticleSystemHandle particles = entity.Get<Talvek::ParticleSystemHandle>();
    return particles.Exists() ? particles.GraphicsParticleSystem() : nullptr;
}

// The transform is set before Emit so that the burst uses the new placement and not the one left
// by an earlier emit.
void burst(Talvek::ParticleSystem* particles, const Talvek::TransformHandle& placement, unsigned count) {
    particles->Transform(placement.World());
    particles->Emit(count);
}

}  // namespace

Talvek::EntitySystem* EffectSetSystem::Create() { return new EffectSetSystem; }

bool EffectSetSystem::Init() {
    for (std::vector<Talvek::TransformHandle>& column : effect_) {
        RegisterColumn<nullptr>(column);
    }
    return PostInit();
}

void EffectSetSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    // Both bounds matter: an entity with two children fills effects 0 and 1 and leaves 2 and 3
    // unset, and children past the fourth are ignored.
    for (unsigned effect = 0; effect < EFFECT_COUNT && effect < entity.ChildCount(); ++effect) {
        effect_[effect][i] = entity.Child(effect).Get<Talvek::TransformHandle>();
    }
}

bool EffectSetSystem::place_(unsigned index, unsigned effect, const Talvek::Vector3& position) {
    Talvek::TransformHandle& child = effect_[effect][index];
    if (!child.Exists()) {
        return false;
    }
    child.WorldPosition(position);
    // Recomputed at once because burst reads World() later in the same call.
    child.RecomputeWorld();
    return true;
}

void EffectSetSystem::emitChildren_(unsigned effect, const Talvek::Vector3& position) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!place_(i, effect, position)) {
            continue;
        }
        const Talvek::TransformHandle& child = effect_[effect][i];
        // ParentEntity() here is the entity that carries the transform, the effect child itself,
        // so the loop below walks that child's children.
        const Talvek::EntityHandle holder = child.ParentEntity();
        for (unsigned n = 0; n < holder.ChildCount(); ++n) {
            const Talvek::EntityHandle grandchild = holder.Child(n);
            Talvek::ParticleSystem* particles = particlesOf(grandchild);
            if (particles == nullptr) {
                continue;
            }
            unsigned count = 0;
            if (effect == 0) {
                // n counts all grandchildren, including those skipped above. If the first has no
                // particle system, the second still emits 10, not 25.
                count = n < std::size(SPARK_COUNTS) ? SPARK_COUNTS[n] : 0;
            } else {
                Talvek::ParticleSystemHandle handle = grandchild.Get<Talvek::ParticleSystemHandle>();
                const float amount = handle.SpawnAmount().x;
                // The cast drops the fraction: 7.9 emits 7 and 0.5 emits none. Testing for more
                // than zero first keeps a negative amount out of the unsigned conversion, which
                // would be undefined.
                count = amount > 0.0f ? static_cast<unsigned>(amount) : 0;
            }
            if (count > 0) {
                // The burst is placed by the effect child's transform, so a grandchild's own
                // offset from it plays no part.
                burst(particles, child, count);
            }
        }
    }
}

void EffectSetSystem::emitOwn_(unsigned effect, unsigned count, const Talvek::Vector3& position) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // A component without this child is passed over and the loop goes on, unlike the missing
        // particle system below, which ends the whole call.
        if (!place_(i, effect, position)) {
            continue;
        }
        const Talvek::TransformHandle& child = effect_[effect][i];
        // By this point the child has been moved, so it stays at the new position even when
        // nothing is emitted.
        Talvek::ParticleSystem* particles = particlesOf(child.ParentEntity());
        if (particles == nullptr) {
            return;   // as the effect's callers expect: later effect sets are not handled
        }
        burst(particles, child, count);
    }
}

void EffectSetSystem::EmitEffect0(const Talvek::Vector3& position) { emitChildren_(0, position); }
void EffectSetSystem::EmitEffect1(const Talvek::Vector3& position) { emitOwn_(1, 10, position); }
void EffectSetSystem::EmitEffect2(const Talvek::Vector3& position) { emitChildren_(2, position); }
void EffectSetSystem::EmitEffect3(const Talvek::Vector3& position) { emitOwn_(3, 50, position); }

}  // namespace Quillmoor
