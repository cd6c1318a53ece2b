// Behaviour-tree decorators: nodes that wrap their first child (further children are never
// reset or run) and change when it runs or what its result means. Their own run state (the
// run-once flag, the timer, the last tick) survives the per-frame Reset. Update thread only.
#pragma once

#include "game/ai/BehaviorTreeNode.h"

namespace Quillmoor {

class DecoratorNode : public BehaviorTreeNodeWithChildren {
public:
    explicit DecoratorNode(NodeKind kind) : BehaviorTreeNodeWithChildren(kind) {}
    // Status 0, then the first child reset.
    void Reset() override;

protected:
    // The first child, or null.
    BehaviorTreeNode* child_() const { return children_.empty() ? nullptr : children_.front(); }
};

// Runs its child until it succeeds once; from then on returns 2 without running it, for
// the node's life. Without a child: 1 once, then 2.
class RunOnceDecorator : public DecoratorNode {
public:
    RunOnceDecorator() : DecoratorNode(KindRunOnceDecorator) {}
    int Execute(float dt) override;
    void Save(Talvek::FileObjectSubNode& node) override { saveTyped_(node, "RunOnceDecorator"); }
    bool Done() const { return done_; }

private:
    bool done_ = false;
};

// Runs its child and reports a fixed result: 1 when "Success" is not 0, else 2.
class SuccessDecorator : public DecoratorNode {
public:
    SuccessDecorator() : DecoratorNode(KindSuccessDecorator) {}
    int Execute(float dt) override;
    void Save(Talvek::FileObjectSubNode& node) override;
    // "Success" read as a number and truncated toward zero, saturating (not a number: 0);
    // absent: unchanged. Then the keys of nodes with children.
    void Load(const Talvek::FileObjectSubNode& node) override;
    int Success() const { return success_; }

private:
    int32_t success_ = 1;
};

// Adds each frame time it is run with; once the sum exceeds "Delay" it runs its child, starts
// over from 0 and returns 1; otherwise it returns 2.
class TimedDecorator : public DecoratorNode {
public:
    TimedDecorator() : DecoratorNode(KindTimedDecorator) {}
    int Execute(float dt) override;
    void Save(Talvek::FileObjectSubNode& node) override;
    // "Delay" (absent: unchanged), then the keys of nodes with children.
    void Load(const Talvek::FileObjectSubNode& node) override;
    float Delay() const { return delay_; }
    void Delay(float delay) { delay_ = delay; }

private:
    float delay_ = 0;
    float elapsed_ = 0;
};

// Runs its child only on the frame its branch is entered afresh (by the owner's tick) and
// returns the child's result then; on the following consecutive frames it returns 1.
class InitDecorator : public DecoratorNode {
public:
    InitDecorator() : DecoratorNode(KindInitDecorator) {}
    int Execute(float dt) override;
    void Save(Talvek::FileObjectSubNode& node) override { saveTyped_(node, "InitDecorator"); }

private:
    int32_t lastTick_ = -1;
};

}  // namespace Quillmoor
