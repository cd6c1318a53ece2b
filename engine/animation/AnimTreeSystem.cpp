#include "engine/animation/AnimTreeSystem.h"

#include <string>

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimatedModelSource.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"

namespace Talvek {

const FixedString AnimTreeSystem::defaultAnimTreePath_("");
AnimTree* const AnimTreeSystem::defaultAnimationTree_ = nullptr;

namespace {
const SystemRegistrar animTreeRegistrar(AnimTreeSystem::Id, &AnimTreeSystem::Create);
}  // namespace

// The attribute order fixes the packed record of concept and world files.
const bool AnimTreeSystem::attributesRegistered_ = [] {
    RegisterAttribute<AnimTreeSystem, FixedString, &AnimTreeSystem::animTreePath_, &defaultAnimTreePath_>(
        "AnimTreePath");
    return true;
}();

EntitySystem* AnimTreeSystem::Create() { return new AnimTreeSystem; }

AnimTreeSystem::~AnimTreeSystem() {
    for (AnimTree* tree : animationTree_) {
        delete tree;
    }
}

bool AnimTreeSystem::Init() {
    RegisterColumn<&defaultAnimationTree_>(animationTree_);
    RegisterColumn<&defaultAnimTreePath_>(animTreePath_);
    RegisterColumn<nullptr>(controllerSerial_);
    return PostInit();
}

bool AnimTreeSystem::PostInit() {
    RegisterUpdate(2, DelegateEx<float, void>::FromMethod<AnimTreeSystem, &AnimTreeSystem::Update>(this));
    return true;
}

// A world torn down without its component hooks still frees every tree.
void AnimTreeSystem::Deinit() {
    for (AnimTree*& tree : animationTree_) {
        delete tree;
        tree = nullptr;
    }
    EntitySystem::Deinit();
}

void AnimTreeSystem::AwakeComponent(unsigned* component) {
    delete animationTree_[*component];
    animationTree_[*component] = new AnimTree;
}

void AnimTreeSystem::InitComponent(unsigned* component) { load_(*component); }

void AnimTreeSystem::DeinitComponent(unsigned* component) {
    delete animationTree_[*component];
    animationTree_[*component] = nullptr;
}

void AnimTreeSystem::load_(unsigned index) {
    AnimTree* tree = animationTree_[index];
    if (tree == nullptr) {
        return;
    }
    tree->Deinit();
    const EntityHandle owner = ComponentEntity(index);
    AnimatedComponent model;
    FindAnimatedComponent(owner, model);
    controllerSerial_[index] = model.controllerSerial;
    AnimationController* controller = model.controller;
    if (controller == nullptr) {
        return;   // no animated model: the tree stays empty, as the entity wants no animation
    }
    const std::string path(animTreePath_[index].View());
    if (path.empty()) {
        Log::Error("anim tree of entity \"%s\": AnimTreePath is empty", owner.Name().c_str());
        return;
    }
    if (!tree->Init(DataLocation(path), controller)) {
        Log::Error("anim tree of entity \"%s\" stays empty: %s could not be loaded", owner.Name().c_str(),
                   path.c_str());
    }
}

void AnimTreeSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        AnimTree* tree = animationTree_[i];
        if (tree == nullptr) {
            continue;
        }
        // A reload of the model deleted the controller and with it the tree's clips.
        AnimatedComponent model;
        FindAnimatedComponent(ComponentEntity(i), model);
        const uint32_t serial = model.controllerSerial;
        if (serial != controllerSerial_[i]) {
            load_(i);
        }
        tree->Update(dt);
    }
}

}  // namespace Talvek
