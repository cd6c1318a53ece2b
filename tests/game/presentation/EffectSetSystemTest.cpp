#include "game/presentation/EffectSetSystem.h"

#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

class EffectSetSystemTest : public EntityFixture {};

TEST_F(EffectSetSystemTest, AnEmitMovesTheEffectOfEverySet) {
    auto build = [&](const std::string& name) {
        auto root = make(name, {transformAt({0, 0, 0}), Record(EffectSetSystem::Id)});
        for (unsigned n = 0; n < 4; ++n) {
            make(name + std::to_string(n), {transformAt({0, 0, 0})}, root.Handle());
        }
        return root;
    };
    auto first = build("First");
    auto second = build("Second");
    auto* system = static_cast<EffectSetSystem*>(world_->SystemByType(EffectSetSystem::Id));
    system->AwakeAllComponents();   // children made after their parent: take them now
    system->EmitEffect0(Talvek::Vector3(1, 2, 3));
    system->EmitEffect3(Talvek::Vector3(4, 5, 6));
    for (const auto& root : {first, second}) {
        EXPECT_VEC3(handleOf<Talvek::TransformHandle>(root.Child(0)).WorldPosition(), Talvek::Vector3(1, 2, 3));
        EXPECT_VEC3(handleOf<Talvek::TransformHandle>(root.Child(1)).WorldPosition(), Talvek::Vector3(0, 0, 0));
    }
    // Effect 3 has no particle system: the first set moves, then the emit stops.
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(first.Child(3)).WorldPosition(), Talvek::Vector3(4, 5, 6));
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(second.Child(3)).WorldPosition(), Talvek::Vector3(0, 0, 0));
}

TEST_F(EffectSetSystemTest, ASetWithoutChildrenIsLeftAlone) {
    auto root = make("Bare", {transformAt({0, 0, 0}), Record(EffectSetSystem::Id)});
    auto* system = static_cast<EffectSetSystem*>(world_->SystemByType(EffectSetSystem::Id));
    system->EmitEffect0(Talvek::Vector3(1, 2, 3));
    system->EmitEffect1(Talvek::Vector3(1, 2, 3));
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(root).WorldPosition(), Talvek::Vector3(0, 0, 0));
}

}  // namespace
}  // namespace Quillmoor::Testing
