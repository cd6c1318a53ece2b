// Entities for the UI systems' tests, and a world for those that draw nothing: a factory with a graphics system that is not started
// (its size is what the layout reads) and entities made from concepts whose components
// carry their default records.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Talvek::Test {

// The packed record of a component type with every attribute at its default.
inline std::vector<char> DefaultRecord(unsigned typeId) {
    const AttributeTable& table = EntitySystem::GetAttributeTable(typeId);
    std::vector<char> record(table.Size());
    for (Attribute* attribute : table.Attributes()) {
        attribute->setDefault(record.data() + attribute->offset);
    }
    return record;
}

// Makes root entities of default components in a world; the concepts live as long as it.
class UIEntities {
public:
    explicit UIEntities(World& world) : world_(world) {}

    EntityHandle Make(const std::string& name, const std::vector<unsigned>& types) {
        ConceptDesc desc{name, "UI", {}, {}};
        for (unsigned type : types) {
            desc.components.push_back({type, DefaultRecord(type)});
        }
        blocks_.push_back(std::make_unique<ConceptBlock>(desc));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }

private:
    World& world_;
    std::vector<std::unique_ptr<ConceptBlock>> blocks_;
};

class UIWorldFixture : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_.Preinit(Vector2(1280, 720), false, false);
        factory_.RegisterGraphicsSystems(&graphics_, nullptr, nullptr, nullptr);
        world_.Factory(&factory_);
    }
    void TearDown() override { world_.Deinit(); }

    // A root entity with default components of the given types.
    EntityHandle Make(const std::string& name, const std::vector<unsigned>& types) { return entities_.Make(name, types); }

    template <class System, class Handle>
    Handle Get(const EntityHandle& entity) {
        return entity.Get<Handle>();
    }

    // Screen size as the layout reads it (the device is not started).
    void Screen(float width, float height) { graphics_.Preinit(Vector2(width, height), false, false); }

    GraphicsSystem graphics_;
    GameFactory factory_;
    World world_{GameFactory::WORLD_PHASES, 32};
    UIEntities entities_{world_};
};

}  // namespace Talvek::Test
