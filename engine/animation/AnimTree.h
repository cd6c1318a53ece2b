// A tree of animation nodes, loaded from a baked anim-tree file, that decides each frame which
// clips of one AnimationController play and how strongly: the root is entered with weight 1
// and weights multiply down through transition nodes (which cross-fade towards the child a
// named getter asks for) to the clip nodes, which hand them to their clips. Game code binds
// getters by name, finds nodes by name and sets the replay flag.
// The tree owns its file image and its nodes; the controller and the clips it creates belong
// to the model (clips outlive the tree). Threads: the update thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/templates/HashTable.h"

namespace Talvek {

class AnimationController;
class AnimTreeNode;
class DataLocation;
struct AnimTreeNodeData;

class AnimTree {
public:
    // A named parameter callback: function(object, out) writes the wanted value (for a
    // transition node, the index of the child to head for) through out.
    struct Getter {
        using Function = void (*)(void* object, unsigned* out);

        void* object = nullptr;
        Function function = nullptr;

        // Unbound when either half is null.
        bool Bound() const { return object != nullptr && function != nullptr; }
    };
    using GetterTable = HashTable<std::string, Getter>;

    // An empty tree: no file, no controller, no root, replay off, no getters.
    AnimTree();
    // Tears the nodes down (as Deinit) and frees the file.
    ~AnimTree();
    AnimTree(const AnimTree&) = delete;
    AnimTree& operator=(const AnimTree&) = delete;

    // Reads and checks the baked file and builds the nodes for the controller, whose clips
    // the clip nodes create in skeleton 0. False, logged with the file's name, for a missing
    // or damaged file or a null controller; the tree is then empty. An earlier tree is torn
    // down first; the getter table stays.
    [[nodiscard]] bool Init(const DataLocation& file, AnimationController* controller);
    // Deletes the nodes and frees the file; the clips stay in the controller, the getters in
    // the table.
    void Deinit();
    // Enters the root with weight 1 (nothing for an empty tree), then clears the replay flag.
    void Update(float dt);

    // The first node of the name, depth first, a node before its children; null when none.
    AnimTreeNode* NodeByName(const std::string& name) const;
    AnimTreeNode* Root() const { return root_.get(); }
    bool Empty() const { return root_ == nullptr; }

    // Set, it restarts every clip node entered with a weight above 0 in the next update.
    bool ReplayAnimation() const { return replay_; }
    void ReplayAnimation(bool replay) { replay_ = replay; }
    AnimationController* Controller() const { return controller_; }

    // Getters by name. Transition nodes take theirs from here when they are built; callers
    // that change an entry afterwards pass it on with resolveGetter_ (as BindGetter does).
    const GetterTable& Getters() const { return getters_; }
    GetterTable& Getters() { return getters_; }
    // Stores the getter under the name (replacing an earlier one) and hands it to every node
    // of that name now in the tree.
    void BindGetter(const std::string& name, void* object, Getter::Function function);
    // Hands the getter to every node named name in the subtree of from (pre-order, matching
    // nodes' children included); nothing for a null from.
    void resolveGetter_(AnimTreeNode* from, const std::string& name, const Getter& getter);

private:
    std::unique_ptr<AnimTreeNode> initNode_(AnimTreeNodeData* record);
    static void deinitRecursive_(AnimTreeNode* node);
    static AnimTreeNode* nodeByName_(AnimTreeNode* node, const std::string& name);

    BakedImage image_;
    AnimationController* controller_ = nullptr;
    std::unique_ptr<AnimTreeNode> root_;
    bool replay_ = false;
    GetterTable getters_{30};
};

}  // namespace Talvek
