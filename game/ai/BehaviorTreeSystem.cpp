/*
 * Stores the behaviour trees as parallel columns in which one row number addresses a component's
 * tree, owner, path, special id and tick. Init registers the columns and hooks Update into phase
 * 2; InitComponent then fills a row and loads its file, and Update runs each active row's tree
 * before advancing its tick. The static accessors start from an entity and find its row through
 * row_. EnteredAfresh works on the tick values alone.
 */
#include "game/ai/BehaviorTreeSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/world/World.h"

namespace Quillmoor {

const Talvek::FixedString BehaviorTreeSystem::defaultPath_("");
const Talvek::EntityHandle BehaviorTreeSystem::defaultOwner_;
const unsigned BehaviorTreeSystem::defaultSpecialId_ = 0;
const int32_t BehaviorTreeSystem::defaultTick_ = 0;

namespace {
const Talvek::SystemRegistrar behaviorTreeRegistrar(BehaviorTreeSystem::Id, &BehaviorTreeSystem::Create);
}  // namespace

// The bool exists so that the lambda runs during static initialisation, which registers the "Path"
// attribute before any system is created.
const bool BehaviorTreeSystem::attributesRegistered_ = [] {
    RegisterAttribute<BehaviorTreeSystem, FixedString, &BehaviorTreeSystem::path_, &defaultPath_>("Path");
    return true;
}();

Talvek::EntitySystem* BehaviorTreeSystem::Create() { return new BehaviorTreeSystem; }

bool BehaviorTreeSystem::Init() {
    RegisterColumn<nullptr>(tree_);
    RegisterColumn<&defaultOwner_>(owner_);
    RegisterColumn<&defaultPath_>(path_);
    RegisterColumn<&defaultSpecialId_>(specialId_);
    RegisterColumn<&defaultTick_>(tick_);
    return PostInit();
}

bool BehaviorTreeSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<BehaviorTreeSystem, &BehaviorTreeSystem::Update>(this));
    return true;
}

void BehaviorTreeSystem::Deinit() {
    // Each slot is nulled after its delete, so a later delete of the same slot does nothing.
    for (BehaviorTree*& tree : tree_) {
        delete tree;
        tree = nullptr;
    }
    EntitySystem::Deinit();
}

void BehaviorTreeSystem::InitComponent(unsigned* component) {
    const unsigned row = *component;
    owner_[row] = ComponentEntity(row);
    delete tree_[row];
    auto* tree = new BehaviorTree;
    tree->owner = owner_[row];
    // The tree is stored before its file is read, so every early return below leaves a tree
    // without a root. RunFrame returns at once for such a tree, while its tick still advances.
    tree_[row] = tree;

    const std::string path = path_[row].Str();
    if (path.empty()) {
        return;
    }
    if (!Talvek::DataLocation::Exists(path)) {
        Talvek::Log::Error("behaviour tree %s of entity \"%s\": no such file", path.c_str(), owner_[row].Name().c_str());
        return;
    }
    Talvek::DataFileIOYAML reader;
    if (!reader.Read(Talvek::DataLocation(path)) || reader.Root() == nullptr) {
        Talvek::Log::Error("behaviour tree %s of entity \"%s\": the file is not a readable YAML document",
                           path.c_str(), owner_[row].Name().c_str());
        return;
    }
    if (!tree->Load(*reader.Root(), path)) {
        Talvek::Log::Error("behaviour tree %s of entity \"%s\": no tree was built", path.c_str(),
                           owner_[row].Name().c_str());
    }
}

void BehaviorTreeSystem::DeinitComponent(unsigned* component) {
    delete tree_[*component];
    tree_[*component] = nullptr;
}

void BehaviorTreeSystem::Update(float dt) {
    ForEachActiveRun([this, dt](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            BehaviorTree* tree = tree_[i];
            if (tree != nullptr) {
                tree->RunFrame(dt);
            }
            // The tick advances after the tree has run, so nodes reading it during RunFrame see
            // the current frame's value. 1000 is followed by 1, and 0 does not come back after the
            // first frame.
            int32_t tick = tick_[i] + 1;
            while (tick > TICK_WRAP) {
                tick -= TICK_WRAP;
            }
            tick_[i] = tick;
        }
    });
}

// The row may be used only when this returns true; system may already have been written when it
// returns false.
bool BehaviorTreeSystem::row_(const Talvek::EntityHandle& entity, BehaviorTreeSystem*& system, unsigned& row) {
    Talvek::World* world = entity.GetWorld();
    if (world == nullptr || !entity.Exists()) {
        return false;
    }
    unsigned* component = entity.ComponentHandle(Id);
    system = static_cast<BehaviorTreeSystem*>(world->SystemByType(Id));
    if (component == nullptr || system == nullptr) {
        return false;
    }
    row = *component;
    return true;
}

int32_t BehaviorTreeSystem::Tick(const Talvek::EntityHandle& entity) {
    BehaviorTreeSystem* system = nullptr;
    unsigned row = 0;
    return row_(entity, system, row) ? system->tick_[row] : 0;
}

unsigned BehaviorTreeSystem::SpecialId(const Talvek::EntityHandle& entity) {
    BehaviorTreeSystem* system = nullptr;
    unsigned row = 0;
    return row_(entity, system, row) ? system->specialId_[row] : 0;
}

void BehaviorTreeSystem::SpecialId(const Talvek::EntityHandle& entity, unsigned id) {
    BehaviorTreeSystem* system = nullptr;
    unsigned row = 0;
    if (row_(entity, system, row)) {
        system->specialId_[row] = id;
    }
}

bool BehaviorTreeSystem::EnteredAfresh(int32_t& last, int32_t tick) {
    const int32_t previous = last;
    // Stored before any return, so the first run, with its -1, is recorded too.
    last = tick;
    if (previous == -1) {
        return true;
    }
    // A negative difference means the tick wrapped. C++'s % keeps the sign of the dividend, so the
    // expression computes the modulus from a non-negative number: 1000 then 1 gives d = -999 and
    // 999 - 998 = 1, continued; 999 then 1 gives 999 - 997 = 2, entered afresh.
    int64_t d = int64_t(tick) - previous;
    if (d < 0) {
        d = 999 - ((-d - 1) % TICK_WRAP);
    }
    return d > 1;
}

}  // namespace Quillmoor
