#include "game/enemies/SpawnBubbleSystem.h"

#include <algorithm>

#include "engine/animation/AnimTree.h"
#include "engine/foundation/core/Log.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"

namespace Quillmoor {

using Talvek::EntityHandle;

namespace {
const Talvek::SystemRegistrar spawnBubbleRegistrar(SpawnBubbleSystem::Id, &SpawnBubbleSystem::Create);

// Child n of the entity, or an empty handle.
EntityHandle childOf(const EntityHandle& entity, unsigned n) {
    return entity.Exists() && n < entity.ChildCount() ? entity.Child(n) : EntityHandle();
}
}  // namespace

const bool SpawnBubbleSystem::attributesRegistered_ = [] {
    using S = SpawnBubbleSystem;
    RegisterAttribute<S, uint32_t, &S::bubbleSize_, &defaultSize_>("BubbleSize");
    return true;
}();

Talvek::EntitySystem* SpawnBubbleSystem::Create() { return new SpawnBubbleSystem; }

bool SpawnBubbleSystem::Init() {
    RegisterColumn<&defaultSize_>(bubbleSize_);
    RegisterColumn<nullptr>(outerTree_);
    RegisterColumn<nullptr>(innerTree_);
    RegisterColumn(getterContext_);
    RegisterColumn<&defaultZero_>(elapsed_);
    RegisterColumn<&defaultZero_>(sinkTime_);
    RegisterColumn<nullptr>(bubbleTransform_);
    RegisterColumn<&defaultZero_>(radius_);
    RegisterColumn<nullptr>(corruption_);
    return PostInit();
}

bool SpawnBubbleSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<SpawnBubbleSystem, &SpawnBubbleSystem::Update>(this));
    return true;
}

void SpawnBubbleSystem::stateGetter_(void* object, unsigned* out) {
    const auto* context = static_cast<const GetterContext*>(object);
    *out = context->owner->bubbleSize_[*context->component];
}

void SpawnBubbleSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle self = ComponentEntity(i);
    const EntityHandle bubble = childOf(self, 0);
    outerTree_[i] = Talvek::AnimTreeHandle();
    innerTree_[i] = Talvek::AnimTreeHandle();
    bubbleTransform_[i] = Talvek::TransformHandle();
    corruption_[i] = CorruptionEffectHandle();
    const EntityHandle corruption = childOf(self, 1);
    if (corruption.Exists()) {
        corruption_[i] = corruption.Get<CorruptionEffectHandle>();
    }
    if (bubble.Exists()) {
        outerTree_[i] = bubble.Get<Talvek::AnimTreeHandle>();
        bubbleTransform_[i] = bubble.Get<Talvek::TransformHandle>();
        const EntityHandle inner = childOf(bubble, 0);
        if (inner.Exists()) {
            innerTree_[i] = inner.Get<Talvek::AnimTreeHandle>();
        }
    }
    if (!bubbleTransform_[i].Exists() || !outerTree_[i].Exists() || !innerTree_[i].Exists() ||
        !corruption_[i].Exists()) {
        Talvek::Log::Warning("entity \"%s\": a spawn bubble without its bubble child, transform, two animation trees "
                             "or corruption child; "
                             "those parts are skipped",
                             self.Name().c_str());
    }
    getterContext_[i] = GetterContext{this, component};
    for (const Talvek::AnimTreeHandle& tree : {outerTree_[i], innerTree_[i]}) {
        if (tree.Exists() && tree.AnimationTree() != nullptr) {
            tree.AnimationTree()->BindGetter(GETTER_STATE, &getterContext_[i], &SpawnBubbleSystem::stateGetter_);
        }
    }
}

void SpawnBubbleSystem::unbind_(unsigned i, const Talvek::AnimTreeHandle& tree) {
    if (!tree.Exists() || tree.AnimationTree() == nullptr) {
        return;
    }
    Talvek::AnimTree* animTree = tree.AnimationTree();
    const auto* entry = animTree->Getters().Find(GETTER_STATE);
    if (entry != nullptr && entry->value.object == &getterContext_[i]) {
        animTree->BindGetter(GETTER_STATE, nullptr, nullptr);
    }
}

void SpawnBubbleSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    if (getterContext_[i].owner == nullptr) {
        return;
    }
    unbind_(i, outerTree_[i]);
    unbind_(i, innerTree_[i]);
    getterContext_[i] = GetterContext{};
}

void SpawnBubbleSystem::setRadius_(unsigned i, float radius) {
    radius_[i] = radius;
    if (corruption_[i].Exists()) {
        corruption_[i].Radius(radius);
    }
}

void SpawnBubbleSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        elapsed_[i] += dt;
        if (elapsed_[i] < GROW_TIME) {
            setRadius_(i, std::clamp(elapsed_[i] / GROW_TIME, 0.0f, 1.0f));
            continue;
        }
        sinkTime_[i] += dt;
        setRadius_(i, 1.0f - std::clamp(sinkTime_[i] / SHRINK_TIME, 0.0f, 1.0f));
        Talvek::TransformHandle& bubble = bubbleTransform_[i];
        if (bubble.Exists()) {
            Talvek::Vector3 at = bubble.WorldPosition();
            at.y -= SINK_SPEED * dt;
            bubble.WorldPosition(at);
        }
        if (sinkTime_[i] >= SINK_TIME) {
            EntityHandle self = ComponentEntity(i);
            World()->DestroyEntity(self);
        }
    }
}

}  // namespace Quillmoor
