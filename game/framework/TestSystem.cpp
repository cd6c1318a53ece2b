#include "game/framework/TestSystem.h"

#include "engine/world/GameFactory.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar testRegistrar(TestSystem::Id, &TestSystem::Create);
}  // namespace

Talvek::EntitySystem* TestSystem::Create() { return new TestSystem; }

bool TestSystem::Init() {
    RegisterColumn<&defaultNumber_>(number_);
    return PostInit();
}

}  // namespace Quillmoor
