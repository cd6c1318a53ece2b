#include "game/app/GameDataSystem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/FileSystem.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/combat/CombatSystem.h"
#include "game/framework/ScriptArgs.h"
#include "game/app/QuillmoorGame.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "game/app/StateGame.h"
#include "game/player/LaylaSystem.h"
#include "game/ui/UIBarFamilyControllerSystem.h"

namespace Quillmoor {

using Talvek::EntityHandle;

namespace {

const Talvek::SystemRegistrar gameDataRegistrar(GameDataSystem::Id, &GameDataSystem::Create);
const bool nativeRegistered = ScriptNativeRegistry::Register("SaveGame", &GameDataSystem::SaveGameNative);

constexpr const char* PLAYER = "Player";
constexpr const char* HUD = "UIBarFamilyEntity";

// ---- The player's stats: the maximums read and written by attribute name ----

// The float attribute of that name on the entity's component of the type: its packed value is
// read from or written to the component's row. False when the entity, its world or the type's
// system lacks it.
bool statAttribute(const EntityHandle& entity, unsigned type, const char* name, Talvek::EntitySystem*& system,
                   unsigned*& component, const Talvek::Attribute*& attribute) {
    component = entity.ComponentHandle(type);
    system = entity.GetWorld() != nullptr ? entity.GetWorld()->SystemByType(type) : nullptr;
    attribute = Talvek::EntitySystem::GetAttributeTable(type).Find(name);
    return component != nullptr && system != nullptr && attribute != nullptr &&
           attribute->type == Talvek::AttributeFloat && !attribute->isArray && attribute->size == sizeof(float) &&
           !attribute->get.Empty() && !attribute->set.Empty();
}

bool readStat(const EntityHandle& entity, unsigned type, const char* name, float& value) {
    Talvek::EntitySystem* system = nullptr;
    unsigned* component = nullptr;
    const Talvek::Attribute* attribute = nullptr;
    if (!statAttribute(entity, type, name, system, component, attribute)) {
        return false;
    }
    char packed[sizeof(float)] = {};
    attribute->get({system, component, packed});
    std::memcpy(&value, packed, sizeof value);
    return true;
}

void writeStat(const EntityHandle& entity, unsigned type, const char* name, float value) {
    Talvek::EntitySystem* system = nullptr;
    unsigned* component = nullptr;
    const Talvek::Attribute* attribute = nullptr;
    if (!statAttribute(entity, type, name, system, component, attribute)) {
        return;
    }
    char packed[sizeof(float)] = {};
    std::memcpy(packed, &value, sizeof value);
    attribute->set({system, component, packed});
}

// Maximum health is the combat component's "Health", maximum mana the "Layla" component's
// "Mana"; a stat whose component is missing is saved as "no player".
void readPlayer(const EntityHandle& player, SaveRecord& record) {
    record.maxHealth = SaveRecord::NO_PLAYER;
    record.maxMana = SaveRecord::NO_PLAYER;
    if (!player.Exists()) {
        return;
    }
    static_cast<void>(readStat(player, ComponentTypeId::Combat, "Health", record.maxHealth));
    static_cast<void>(readStat(player, ComponentTypeId::Layla, "Mana", record.maxMana));
}

// Not-a-number compares false, so it is ignored with 0 and the negatives; an infinity is
// ignored too, since no maximum can be one.
bool usable(float stat) { return std::isfinite(stat) && stat > 0.0f; }

// What of a read record cannot be used is said once, with the file: a saved maximum that is
// not a finite number, and a saved level the game does not have (a cut or damaged file names
// "Data/Wor"), which is dropped so that nothing offers to continue it.
void checkRecord(const std::string& path, SaveRecord& record) {
    for (const auto& [stat, what] : {std::pair{record.maxHealth, "health"}, std::pair{record.maxMana, "mana"}}) {
        if (!std::isfinite(stat)) {
            Talvek::Log::Warning("%s: the saved maximum %s is not a finite number; it is ignored", path.c_str(), what);
        }
    }
    // No game writes a record without a level or a usable maximum: it is a zeroed file.
    if (record.name.empty() && !usable(record.maxHealth) && !usable(record.maxMana)) {
        Talvek::Log::Warning("%s: holds no saved level and no saved maximum; there is no saved game to continue",
                             path.c_str());
    }
    if (!record.name.empty() && !StateGame::IsLevel(record.name)) {
        Talvek::Log::Warning("%s: the saved level \"%s\" is not a level of the game; it is ignored", path.c_str(),
                             record.name.c_str());
        record.name.clear();
    }
}

// Every record read from a save file is checked against the level list.
const bool recordCheckInstalled = (SaveGameSystem::InstallRecordCheck(&checkRecord), true);

// A saved maximum becomes the stat's maximum and its current value: the combat component's
// maximum and current health, the "Layla" component's "Mana" and current mana (a component not
// yet initialised takes its current mana from "Mana" when it is).
void applyPlayer(const EntityHandle& player, const SaveRecord& record) {
    if (usable(record.maxHealth)) {
        CombatHandle combat = player.Get<CombatHandle>();
        if (combat.Exists()) {
            combat.MaxHealth(record.maxHealth);
            combat.Health(record.maxHealth);
        }
    }
    if (usable(record.maxMana)) {
        writeStat(player, ComponentTypeId::Layla, "Mana", record.maxMana);
        LaylaHandle layla = player.Get<LaylaHandle>();
        if (layla.Exists() && layla.System()->HasRecord(*layla.Component())) {
            layla.Mana(record.maxMana);
        }
    }
}

// The bar's length factors follow the player's maximums over its base values; a factor whose
// values are missing, or whose base is not above 0, is left as it was.
void updateBar(Talvek::World& world, const EntityHandle& player) {
    EntityHandle hud;
    world.EntityByName(hud, HUD);
    UIBarFamilyControllerHandle bar;
    if (hud.Exists()) {
        bar = hud.Get<UIBarFamilyControllerHandle>();
    }
    if (!bar.Exists()) {
        return;
    }
    float health = 0.0f, baseHealth = 0.0f, mana = 0.0f, baseMana = 0.0f;
    if (readStat(player, ComponentTypeId::Combat, "Health", health) &&
        readStat(player, ComponentTypeId::Layla, "BaseHP", baseHealth) && baseHealth > 0.0f) {
        bar.SetHealthScale(health / baseHealth);
    }
    if (readStat(player, ComponentTypeId::Layla, "Mana", mana) &&
        readStat(player, ComponentTypeId::Layla, "BaseMana", baseMana) && baseMana > 0.0f) {
        bar.SetManaScale(mana / baseMana);
    }
}

}  // namespace

Talvek::EntitySystem* GameDataSystem::Create() { return new GameDataSystem; }

void GameDataSystem::InitComponent(unsigned*) {
    // A missing save file is the normal first start: the player stays as built.
    static_cast<void>(LoadGame(std::string()));
}

bool GameDataSystem::LoadGame(const std::string& path) {
    SaveRecord record;
    if (!readFile_(path.empty() ? SavePath() : path, record)) {
        return false;
    }
    Talvek::World* world = World();
    if (world == nullptr) {
        return true;
    }
    EntityHandle player;
    world->EntityByName(player, PLAYER);
    if (!player.Exists()) {
        return true;
    }
    applyPlayer(player, record);
    updateBar(*world, player);
    return true;
}

bool GameDataSystem::SaveGame(const std::string& name) {
    SaveRecord record;
    record.name = name.substr(0, SaveRecord::NAME_FIELD - 1);
    EntityHandle player;
    if (World() != nullptr) {
        World()->EntityByName(player, PLAYER);
    }
    readPlayer(player, record);
    const std::string path = SavePath();
    if (path.empty()) {
        Talvek::Log::Error("GameData.bin: cannot be saved (no per-user folder)");
        return false;
    }
    const SaveRecord::Bytes bytes = record.Write();
    return Talvek::FileSystem::WriteFile(path, bytes.data(), bytes.size());
}

SQInteger GameDataSystem::SaveGameNative(HSQUIRRELVM machine) {
    const ScriptArgs args(machine);
    std::string name;
    if (args.Count() != 1 || !args.ReadText(2, name)) {
        return 0;
    }
    Talvek::World* world = SquirrelWrapSystem::GetWorld(machine);
    auto* system = world != nullptr ? dynamic_cast<GameDataSystem*>(world->SystemByName("GameData")) : nullptr;
    if (system == nullptr || !system->SaveGame(name)) {
        return 0;
    }
    sq_pushinteger(machine, 1);
    return 1;
}

}  // namespace Quillmoor
