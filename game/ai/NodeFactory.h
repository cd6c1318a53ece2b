// The process-wide factory of behaviour-tree nodes, and the table of action names it creates
// actions by. The nine composite, decorator and reference names are built directly; every
// other name is looked up in ActionTypeMap and made by the plant registered at its id (one
// fixed slot per action; id 56, "A_CheckEvade", never has one). The factory and both tables
// are built on first use, so action files may register their plants from static
// initialisers in any order. Plants are static objects the factory does not own.
// Not locked: plants register while the library loads, trees load one at a time.
#pragma once

#include <array>
#include <map>
#include <string>

#include "engine/foundation/templates/Factory.h"
#include "engine/foundation/templates/FactoryPlant.h"
#include "game/ai/BehaviorTreeNode.h"

namespace Quillmoor {

// The number of action ids; ActionTypeNames holds "A_Total" at this index.
constexpr int ACTION_COUNT = 73;

// Action name (exact, case-sensitive) to action id, 73 rows.
const std::map<std::string, int>& ActionTypeMap();
// Action id to name: the 73 names, then "A_Total" at index 73.
const std::array<std::string, ACTION_COUNT + 1>& ActionTypeNames();

class NodeFactory : public Talvek::Factory<BehaviorTreeNode> {
public:
    // The factory, made on first use with 73 empty plant slots that never grow.
    static NodeFactory& Instance();

    using Talvek::Factory<BehaviorTreeNode>::CreateInstance;
    // A new node of that type name (the caller owns it), or null for a name that is neither
    // a built-in name nor an action with a plant.
    BehaviorTreeNode* CreateInstance(const std::string& typeName);

private:
    NodeFactory() : Talvek::Factory<BehaviorTreeNode>(ACTION_COUNT, false) {}
};

// Registers the plant of action class X at its id; an action file holds one as a static.
template <class X>
class ActionRegistrar {
public:
    explicit ActionRegistrar(int id) { NodeFactory::Instance().RegisterFactoryPlant(unsigned(id), &plant_); }

private:
    static inline Talvek::FactoryPlant<BehaviorTreeNode, X> plant_;
};

}  // namespace Quillmoor
