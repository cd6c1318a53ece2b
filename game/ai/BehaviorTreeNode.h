// The nodes of an enemy's behaviour tree: the base every node derives from, its status and
// kind codes, and the base of nodes that hold children. A tree has no running result: each
// frame the behaviour-tree system resets the whole tree and executes it again from the root,
// so a node that needs several frames returns 2 until done and keeps its progress itself.
// A parent owns its children; the root is owned by its BehaviorTree. Nodes are built and run
// on the update thread (loaded from component hooks, run in update phase 2) and take no locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Talvek {
class FileObjectSubNode;
}

namespace Quillmoor {

struct BehaviorTree;

// The result of Execute and the value of every node's status.
enum NodeStatus : int32_t {
    StatusNone = 0,      // set by Reset; never returned by Execute
    StatusSuccess = 1,   // success; for a condition, true
    StatusFailure = 2,   // failure or not finished yet; for a condition, false
    StatusError = 3,     // the owner lacks a component or a named target is missing
};

// The class of a node, fixed at construction.
enum NodeKind : int32_t {
    KindSelector = 0,
    KindRandomSelector = 1,
    KindSequence = 2,
    KindRandomSequence = 3,
    KindReference = 4,
    KindRunOnceDecorator = 5,
    KindInitDecorator = 6,
    KindTimedDecorator = 7,
    KindSuccessDecorator = 8,
    KindAction = 9,
};

// A number of a tree file as an integer: truncated toward zero, saturating at the ends of
// the 32-bit range; ifNaN for a value that is not a number.
int32_t TruncatedInt(float value, int32_t ifNaN);

class BehaviorTreeNode {
public:
    explicit BehaviorTreeNode(NodeKind kind) : kind_(kind) {}
    virtual void SetOwner(BehaviorTree* owner) { owner_ = owner; }
    BehaviorTree* Owner() const { return owner_; }
    virtual ~BehaviorTreeNode() = default;
    // Status 0; composites also reset their children, decorators their first child.
    virtual void Reset() { status_ = StatusNone; }
    // Runs the node for one frame of dt seconds and returns a NodeStatus.
    virtual int Execute(float dt) = 0;
    // Writes the node's keys (and its subtree) into the object.
    virtual void Save(Talvek::FileObjectSubNode& node) = 0;
    // Reads the node's keys (and builds its subtree) from the object; the owner is set first.
    virtual void Load(const Talvek::FileObjectSubNode& node) = 0;
    // Called once on the root after the whole file is loaded and references are resolved.
    virtual void PostLoad() {}

    // "Name", and "TreeFile" only when it is not empty.
    void SaveBase(Talvek::FileObjectSubNode& node) const;
    // "Name" (default "Unnamed"), "TreeFile" (default: the current one), then enters the node
    // in the node-name map under its name.
    void LoadBase(const Talvek::FileObjectSubNode& node);

    int Status() const { return status_; }
    void Status(int status) { status_ = status; }
    const std::string& Name() const { return name_; }
    void Name(const std::string& name) { name_ = name; }
    const std::string& TreeFile() const { return treeFile_; }
    NodeKind Kind() const { return kind_; }
    // The position among the parent's children.
    int Index() const { return index_; }
    void Index(int index) { index_ = index; }
    BehaviorTreeNode* Parent() const { return parent_; }
    void Parent(BehaviorTreeNode* parent) { parent_ = parent; }
    bool HasChildren() const { return hasChildren_; }
    // True when a random composite is this node or lies below it (kept by the tree's reset).
    bool DrawsBelow() const { return drawsBelow_; }
    void DrawsBelow(bool draws) { drawsBelow_ = draws; }
    // Changes whenever any node anywhere gains, loses or reorders children through the
    // child-list operations, so a tree knows when what it kept of its shape is stale.
    static uint64_t ShapeEpoch() { return shapeEpoch_; }

protected:
    // Runs a node of the tree (a child, a reference's target) and has the running tree
    // remember it for the next frame's reset.
    static int run_(BehaviorTreeNode* node, float dt);
    static void shapeChanged_() { ++shapeEpoch_; }

    // Copies every member (the action plants copy nodes); subtrees are never shared, so only
    // leaves are copyable.
    BehaviorTreeNode(const BehaviorTreeNode&) = default;
    BehaviorTreeNode& operator=(const BehaviorTreeNode&) = default;

    int32_t status_ = StatusNone;
    std::string name_ = "Unnamed Node";
    std::string treeFile_;
    NodeKind kind_;
    int32_t index_ = 0;
    BehaviorTreeNode* parent_ = nullptr;   // the node with children that holds this one
    BehaviorTree* owner_ = nullptr;
    bool hasChildren_ = false;
    bool drawsBelow_ = false;

private:
    static uint64_t shapeEpoch_;
};

// A node that owns a list of children kept in ascending order of their index members.
class BehaviorTreeNodeWithChildren : public BehaviorTreeNode {
public:
    explicit BehaviorTreeNodeWithChildren(NodeKind kind) : BehaviorTreeNode(kind) { hasChildren_ = true; }
    BehaviorTreeNodeWithChildren(const BehaviorTreeNodeWithChildren&) = delete;
    BehaviorTreeNodeWithChildren& operator=(const BehaviorTreeNodeWithChildren&) = delete;
    ~BehaviorTreeNodeWithChildren() override;

    // Stores the owner here and in every child.
    void SetOwner(BehaviorTree* owner) override;
    // PostLoad on every child in order.
    void PostLoad() override;
    // "Name", "TreeFile", then "Children": each child renumbered and written as a "Child"
    // object holding "Index" and the child's own keys.
    void Save(Talvek::FileObjectSubNode& node) override;
    // "Name", "TreeFile", then every "Children" element whose "Type" the factory knows: its
    // node is created, owned, loaded and added at its "Index" (absent: appended). Elements
    // of unknown type are skipped with their subtree, and logged.
    void Load(const Talvek::FileObjectSubNode& node) override;

    // Takes the child; an index outside 0..count-1 appends it, otherwise it is inserted there
    // and the children at or after it move up by one.
    virtual void AddChild(BehaviorTreeNode* child, int index);
    // Destroys the child at that position and renumbers the rest; out of range: nothing.
    virtual void RemoveChild(int index);
    // Unlinks and returns the child at that position (the caller owns it), renumbering the
    // rest; null when out of range.
    virtual BehaviorTreeNode* DetachChild(int index);
    // Destroys every child.
    virtual void ClearChildren();
    // Swaps the children at index and index + 1; false (nothing changed) when out of range.
    virtual bool MoveChildDown(int index);
    // Swaps the children at index and index - 1; false (nothing changed) when out of range.
    virtual bool MoveChildUp(int index);

    const std::vector<BehaviorTreeNode*>& Children() const { return children_; }
    unsigned ChildCount() const { return static_cast<unsigned>(children_.size()); }

protected:
    // Writes "Type" and the common part: the Save of every class with children.
    void saveTyped_(Talvek::FileObjectSubNode& node, const char* type);
    // Index members 0, 1, 2, ... in list order.
    void renumber_();
    // Destroys one node taken out of the list (actions are announced to the factory first).
    static void destroy_(BehaviorTreeNode* node);

    std::vector<BehaviorTreeNode*> children_;
};

}  // namespace Quillmoor
