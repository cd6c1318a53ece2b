/*
 * Turns weighted draws into entities in two steps joined by per-component columns. AwakeComponent
 * sums the weights into the upper bound of the draw; a handle then maps a draw to an entry index
 * and raises a request byte, and the next Update that finds the component active clears the byte
 * and creates the entity. Creation reads the position column at that Update, so the last position
 * stored before it counts, even one stored after the request.
 */
#include "game/enemies/SpawnerListSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/World.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/EnemySystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar spawnerListRegistrar(SpawnerListSystem::Id, &SpawnerListSystem::Create);
}  // namespace

const bool SpawnerListSystem::attributesRegistered_ = [] {
    using S = SpawnerListSystem;
    RegisterAttribute<S, std::vector<Talvek::FixedString>, &S::entityTypes_>("Entity_Types");
    RegisterAttribute<S, std::vector<float>, &S::weights_>("Probability");
    return true;
}();

Talvek::EntitySystem* SpawnerListSystem::Create() { return new SpawnerListSystem; }

bool SpawnerListSystem::Init() {
    RegisterColumn<nullptr>(entityTypes_);
    RegisterColumn<nullptr>(weights_);
    RegisterColumn<&defaultPosition_>(spawnPosition_);
    RegisterColumn<&defaultTotal_>(totalWeight_);
    RegisterColumn<&defaultPicked_>(picked_);
    RegisterColumn<&defaultRequest_>(request_);
    return PostInit();
}

bool SpawnerListSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<SpawnerListSystem, &SpawnerListSystem::Update>(this));
    return true;
}

void SpawnerListSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    float total = 0.0f;
    // Stops at the shorter list, the same bound SpawnWithDraw uses, so this total equals the last
    // running sum there.
    for (std::size_t n = 0; n < entityTypes_[i].size() && n < weights_[i].size(); ++n) {
        total += weights_[i][n];
    }
    totalWeight_[i] = total;
}

void SpawnerListSystem::Update(float) {
    // Indices, not runs: a created entity may bring components of this system that grow the
    // columns while the loop goes on.
    const unsigned count = ComponentCount();
    for (unsigned i = 0; i < count; ++i) {
        // A request on an inactive component is not cleared: it waits until the component is
        // active again.
        if (!IsActive(i) || request_[i] == 0) {
            continue;
        }
        // Lowered before the creation, so a request raised on this list while the entity is being
        // made is kept for the next update. A pick that fails below is not retried.
        request_[i] = 0;
        const Talvek::EntityHandle list = ComponentEntity(i);
        const auto picked = static_cast<std::size_t>(picked_[i]);
        if (picked >= entityTypes_[i].size()) {
            Talvek::Log::Warning("entity \"%s\": SpawnerList entry %d is not in its \"Entity_Types\"",
                                 list.Name().c_str(), picked_[i]);
            continue;
        }
        const std::string name = entityTypes_[i][picked].Str();
        Talvek::ConceptData* instance = World()->CreateConceptInstance(name);
        if (instance == nullptr) {
            Talvek::Log::Warning("entity \"%s\": SpawnerList names \"%s\", which is no concept",
                                 list.Name().c_str(), name.c_str());
            continue;
        }
        Talvek::ConceptModifier(instance).SetAttribute(Talvek::ComponentTypeId::Transform, "Position",
                                                       &spawnPosition_[i]);
        Talvek::EntityHandle created;
        World()->CreateEntityImmediate(created, instance, Talvek::EntityHandle::None);
        CombatHandle combat;
        EnemyHandle enemy;
        combat = created.Get<CombatHandle>();
        enemy = created.Get<EnemyHandle>();
        if (combat.Exists() && enemy.Exists()) {
            enemy.ResetToBirth();
        }
    }
}

void SpawnerListHandle::SpawnRandom() {
    SpawnWithDraw(Talvek::Math::Random(0.0f, system_->totalWeight_[*component_]));
}

void SpawnerListHandle::SpawnWithDraw(float r) {
    const unsigned i = *component_;
    const auto& weights = system_->weights_[i];
    const auto& names = system_->entityTypes_[i];
    float sum = 0.0f;
    // With weights 1 and 3, a draw of 0.5 is below the first sum 1 and picks entry 0; a draw of 1
    // is not, and picks entry 1 at sum 4; a draw of 4 matches nothing.
    for (std::size_t n = 0; n < names.size() && n < weights.size(); ++n) {
        sum += weights[n];
        if (r < sum) {
            system_->picked_[i] = int32_t(n);
            break;
        }
    }
    // Raised even when no entry matched; Update then serves the earlier pick, or entry 0 if there
    // was none.
    system_->request_[i] = 1;
}

}  // namespace Quillmoor
