// The entity system of component type "SquirrelWrap": each component owns one script machine
// (its own, never shared) holding the math library and every script native, runs the top
// level of its compiled script ("FileName", a 0xFAFA closure stream read through the data
// layer) once when it is created, and from then on runs the script's "main" at the update
// after each trigger. Before each run of "main" the root table receives the component's
// globals (as strings), "worldPtr_" and "entityPtr_". A script pauses itself with the native
// "Wait"; the phase-2 update counts the wait down and resumes it. "main" never starts on a
// machine that is still paused: one trigger that arrives meanwhile is kept and runs "main"
// at the update after the paused script ends.
// Failures (a missing or damaged script, a top level or "main" that raises an error) are
// logged with the file, the entity and the machine's message; the component stays usable.
// Threads: the update, TriggerComponent and the natives on the update thread; Awake, Init
// and Deinit of components when the world creates or removes entities, never at the same
// time as the update.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "script/squirrel.h"

namespace Quillmoor {

class SquirrelWrapSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SquirrelWrap;
    // Initial stack slots of each machine.
    static constexpr SQInteger StackSize = 512;

    static const float defaultWaitTimeLeft_;
    static const FixedString defaultFileName_;
    static const uint32_t defaultRunning_;
    static const uint32_t defaultTrigger_;
    static const uint32_t defaultTriggerKept_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the update in phase 2.
    bool PostInit() override;
    // Opens the component's machine with the math library and every native.
    void AwakeComponent(unsigned* component) override;
    // Loads the script of "FileName" and runs its top level with the root table as `this`;
    // an empty name leaves the component without a script.
    void InitComponent(unsigned* component) override;
    // Closes the component's machine.
    void DeinitComponent(unsigned* component) override;
    // Asks for a run of "main" at the next update (kept for later while the script waits).
    void TriggerComponent(unsigned* component) override;

    // Phase 2: counts waits down, resumes scripts whose wait is over, runs "main" where asked.
    void Update(float dt);

    // What binds the natives into a machine just opened; the script natives install it while
    // the library loads (before any world exists). With none, a machine has only the math library.
    using NativeBinder = void (*)(HSQUIRRELVM machine);
    static void SetNativeBinder(NativeBinder binder) { nativeBinder_ = binder; }

    // The world the machine's root table names under "worldPtr_"; null before the first run
    // of "main" (or when the slot holds no pointer).
    static Talvek::World* GetWorld(HSQUIRRELVM machine);
    // The entity whose script the machine runs ("entityPtr_" in that world); an empty handle
    // (no world) before the first run of "main".
    static Talvek::EntityHandle GetEntity(HSQUIRRELVM machine);

private:
    friend class SquirrelWrapHandle;

    static inline NativeBinder nativeBinder_ = nullptr;

    // Reads and runs the script of row i; false (logged) when it cannot be read or its top
    // level fails.
    bool loadScript_(unsigned i);
    void runMain_(unsigned i);
    void resume_(unsigned i);
    // What to say of row i in a log line: its file and its entity.
    std::string describe_(unsigned i) const;
    // The machine's last error as text (empty when there is none); the error is cleared.
    static std::string lastError_(HSQUIRRELVM machine);

    std::vector<HSQUIRRELVM> machine_;
    std::vector<float> waitTimeLeft_;
    std::vector<FixedString> fileName_;
    std::vector<std::vector<FixedString>> globalVarName_;
    std::vector<std::vector<FixedString>> globalVarVal_;
    std::vector<uint32_t> running_;
    std::vector<uint32_t> trigger_;
    // A trigger that arrived while the script was paused, run once the script has ended.
    std::vector<uint32_t> triggerKept_;

    static const bool attributesRegistered_;
};

// A "SquirrelWrap" component: the system and the component's stable index pointer.
class SquirrelWrapHandle {
public:
    using SystemType = SquirrelWrapSystem;

    SquirrelWrapHandle() = default;
    SquirrelWrapHandle(SquirrelWrapSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }
    Talvek::EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }
    // TriggerComponent on this component.
    void Trigger() const { system_->TriggerComponent(component_); }

    // The component's machine (null before its awake and after its deinit).
    HSQUIRRELVM Machine() const { return system_->machine_[*component_]; }
    TALVEK_COLUMN_ACCESSORS(float, WaitTimeLeft, waitTimeLeft_)
    TALVEK_COLUMN_ACCESSORS(Talvek::FixedString, FileName, fileName_)
    std::vector<Talvek::FixedString>& GlobalVarName() const { return system_->globalVarName_[*component_]; }
    std::vector<Talvek::FixedString>& GlobalVarVal() const { return system_->globalVarVal_[*component_]; }
    // 1 while the script is idle, started or waiting; 0 while a run or a resumption is due.
    TALVEK_COLUMN_ACCESSORS(uint32_t, Running, running_)
    // 1 while a trigger is pending or a run has just begun.
    uint32_t Triggered() const { return system_->trigger_[*component_]; }
    uint32_t TriggerKept() const { return system_->triggerKept_[*component_]; }

private:
    SquirrelWrapSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
