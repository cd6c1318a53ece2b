#include "game/ai/ActionNode.h"

#include "engine/foundation/data/FileSubNode.h"
#include "game/ai/NodeFactory.h"

namespace Quillmoor {

void ActionNodeBase::Save(Talvek::FileObjectSubNode& node) {
    SaveBase(node);
    const bool known = actionId_ >= 0 && actionId_ <= ACTION_COUNT;
    node.AddData("Type", known ? ActionTypeNames()[actionId_] : std::string());
    for (const Property& property : Properties()) {
        node.AddData(property.name, property.getter(*this));
    }
}

void ActionNodeBase::Load(const Talvek::FileObjectSubNode& node) {
    LoadBase(node);
    for (const Property& property : Properties()) {
        std::string text;
        node.Data(property.name, text, property.getter(*this));
        property.setter(*this, text);
    }
}

}  // namespace Quillmoor
