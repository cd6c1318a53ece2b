/*
 * Turns number-key presses into two integers per component and leaves them for the anim tree to
 * fetch. Update writes state_ and attack_ of the active components and pushes nothing to the tree;
 * the tree gets a value when it calls one of the two getters. The sides meet in context_:
 * InitComponent fills a cell and binds its address, the getters go from that cell to the system's
 * columns, and DeinitComponent takes the same address back out.
 */
#include "game/presentation/AnimTreeRemoteSystem.h"

#include "engine/animation/AnimTreeSystem.h"
#include "engine/foundation/os/Keyboard.h"
#include "game/presentation/AnimTreeGetters.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar remoteRegistrar(AnimTreeRemoteSystem::Id, &AnimTreeRemoteSystem::Create);

// Outside the attack values of the table, which run from 0 to 3, so it cannot be mistaken for one.
constexpr int32_t UNCHANGED = -1;

// What each number key sets, in the order keys are tested: a later row wins.
struct KeyRow {
    unsigned key;
    int32_t state;
    int32_t attack;
};
// With 3 and 5 triggered in one frame both rows apply in turn and the result is state 2, attack 2.
// A later 1 gives state 0 and leaves attack at 2.
constexpr KeyRow keyRows[] = {{'1', 0, UNCHANGED}, {'2', 1, UNCHANGED}, {'3', 2, 0}, {'4', 2, 1},
                              {'5', 2, 2},         {'6', 2, 3},         {'7', 3, UNCHANGED}, {'8', 4, UNCHANGED}};

Talvek::AnimTree* treeOf(const Talvek::EntityHandle& entity) {
    Talvek::AnimTreeHandle tree = entity.Get<Talvek::AnimTreeHandle>();
    return tree.Exists() ? tree.AnimationTree() : nullptr;
}
}  // namespace

Talvek::EntitySystem* AnimTreeRemoteSystem::Create() { return new AnimTreeRemoteSystem; }

bool AnimTreeRemoteSystem::Init() {
    RegisterColumn<nullptr>(state_);
    RegisterColumn<nullptr>(attack_);
    RegisterColumn(context_);
    return PostInit();
}

bool AnimTreeRemoteSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<AnimTreeRemoteSystem, &AnimTreeRemoteSystem::Update>(this));
    return true;
}

// The index is read through the component pointer at each call, so the getter follows the
// component should its row number change.
void AnimTreeRemoteSystem::stateGetter_(void* context, unsigned* out) {
    const auto* c = static_cast<const Context*>(context);
    *out = static_cast<unsigned>(c->system->state_[*c->component]);
}

void AnimTreeRemoteSystem::attackGetter_(void* context, unsigned* out) {
    const auto* c = static_cast<const Context*>(context);
    *out = static_cast<unsigned>(c->system->attack_[*c->component]);
}

void AnimTreeRemoteSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    // Filled before binding, because a bound getter dereferences both pointers.
    context_[i] = Context{component, this};
    Talvek::AnimTree* tree = treeOf(ComponentEntity(i));
    if (tree == nullptr) {
        return;
    }
    AnimTreeGetters::Bind(*tree, STATE_GETTER, &context_[i], &stateGetter_);
    AnimTreeGetters::Bind(*tree, ATTACK_GETTER, &context_[i], &attackGetter_);
}

void AnimTreeRemoteSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    if (Talvek::AnimTree* tree = treeOf(ComponentEntity(i))) {
        // The address is what identifies the binding, so it has to be the one InitComponent passed
        // for this cell.
        AnimTreeGetters::Unbind(*tree, STATE_GETTER, &context_[i]);
        AnimTreeGetters::Unbind(*tree, ATTACK_GETTER, &context_[i]);
    }
}

void AnimTreeRemoteSystem::Update(float) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        for (const KeyRow& row : keyRows) {
            if (!Talvek::KeyboardBase::IsTriggered(row.key, 0)) {
                continue;
            }
            state_[i] = row.state;
            if (row.attack != UNCHANGED) {
                attack_[i] = row.attack;
            }
        }
    }
}

}  // namespace Quillmoor
