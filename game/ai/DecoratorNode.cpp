#include "game/ai/DecoratorNode.h"

#include "engine/foundation/data/FileSubNode.h"
#include "game/ai/BehaviorTree.h"
#include "game/ai/BehaviorTreeSystem.h"

namespace Quillmoor {

void DecoratorNode::Reset() {
    status_ = StatusNone;
    if (BehaviorTreeNode* child = child_()) {
        child->Reset();
    }
}

int RunOnceDecorator::Execute(float dt) {
    if (done_) {
        status_ = StatusFailure;
        return status_;
    }
    BehaviorTreeNode* child = child_();
    status_ = child != nullptr ? run_(child, dt) : StatusSuccess;
    if (status_ == StatusSuccess) {
        done_ = true;
    }
    return status_;
}

int SuccessDecorator::Execute(float dt) {
    if (BehaviorTreeNode* child = child_()) {
        run_(child, dt);
    }
    status_ = success_ != 0 ? StatusSuccess : StatusFailure;
    return status_;
}

void SuccessDecorator::Save(Talvek::FileObjectSubNode& node) {
    node.AddData("Type", "SuccessDecorator");
    node.AddData("Success", success_);
    BehaviorTreeNodeWithChildren::Save(node);
}

void SuccessDecorator::Load(const Talvek::FileObjectSubNode& node) {
    if (const Talvek::FileDataSubNode* success = node.Data("Success")) {
        success_ = TruncatedInt(success->AsF32(), 0);
    }
    BehaviorTreeNodeWithChildren::Load(node);
}

int TimedDecorator::Execute(float dt) {
    elapsed_ += dt;
    if (elapsed_ > delay_) {
        if (BehaviorTreeNode* child = child_()) {
            run_(child, dt);
        }
        elapsed_ = 0;
        status_ = StatusSuccess;
    } else {
        status_ = StatusFailure;
    }
    return status_;
}

void TimedDecorator::Save(Talvek::FileObjectSubNode& node) {
    node.AddData("Type", "TimedDecorator");
    node.AddData("Delay", delay_);
    BehaviorTreeNodeWithChildren::Save(node);
}

void TimedDecorator::Load(const Talvek::FileObjectSubNode& node) {
    node.Data("Delay", delay_, delay_);
    BehaviorTreeNodeWithChildren::Load(node);
}

int InitDecorator::Execute(float dt) {
    const int32_t tick = BehaviorTreeSystem::Tick(owner_ != nullptr ? owner_->owner : Talvek::EntityHandle());
    if (!BehaviorTreeSystem::EnteredAfresh(lastTick_, tick)) {
        return StatusSuccess;
    }
    BehaviorTreeNode* child = child_();
    status_ = child != nullptr ? run_(child, dt) : StatusSuccess;
    return status_;
}

}  // namespace Quillmoor
