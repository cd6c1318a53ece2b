#include "game/framework/SquirrelWrapSystem.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/world/World.h"
#include "game/framework/ScriptArgs.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "script/sqstdmath.h"

namespace Quillmoor {

using Talvek::EntityHandle;

const float SquirrelWrapSystem::defaultWaitTimeLeft_ = 0.0f;
const Talvek::FixedString SquirrelWrapSystem::defaultFileName_;
const uint32_t SquirrelWrapSystem::defaultRunning_ = 1;
const uint32_t SquirrelWrapSystem::defaultTrigger_ = 0;
const uint32_t SquirrelWrapSystem::defaultTriggerKept_ = 0;

namespace {

const Talvek::SystemRegistrar squirrelWrapRegistrar(SquirrelWrapSystem::Id, &SquirrelWrapSystem::Create);

// Scripts' print output goes nowhere.
void printNothing(HSQUIRRELVM, const SQChar*, ...) {}

// The memory stream a compiled script is read from.
struct ScriptStream {
    const char* bytes;
    std::size_t size;
    std::size_t position;
};

SQInteger readStream(SQUserPointer stream, SQUserPointer destination, SQInteger size) {
    ScriptStream& s = *static_cast<ScriptStream*>(stream);
    if (size <= 0) {
        return 0;
    }
    const std::size_t count = std::min(static_cast<std::size_t>(size), s.size - s.position);
    std::memcpy(destination, s.bytes + s.position, count);
    s.position += count;
    return static_cast<SQInteger>(count);
}

// Reads a root-table slot; false (stack unchanged) when it is missing.
bool rootSlot(HSQUIRRELVM machine, const char* name) {
    sq_pushroottable(machine);
    sq_pushstring(machine, name, -1);
    if (SQ_FAILED(sq_get(machine, -2))) {
        sq_pop(machine, 1);
        return false;
    }
    sq_remove(machine, -2);
    return true;
}

void setRootSlot(HSQUIRRELVM machine, const char* name) {
    // The value is on top: key below it, then the root table below both.
    sq_pushroottable(machine);
    sq_pushstring(machine, name, -1);
    sq_push(machine, -3);
    sq_newslot(machine, -3, SQFalse);
    sq_pop(machine, 2);
}

bool suspended(HSQUIRRELVM machine) { return sq_getvmstate(machine) == SQ_VMSTATE_SUSPENDED; }

}  // namespace

// The attribute order fixes the packed record of concept and world files.
const bool SquirrelWrapSystem::attributesRegistered_ = [] {
    RegisterAttribute<SquirrelWrapSystem, FixedString, &SquirrelWrapSystem::fileName_, &defaultFileName_>("FileName");
    RegisterAttribute<SquirrelWrapSystem, std::vector<FixedString>, &SquirrelWrapSystem::globalVarName_>("GlobalVar_Name");
    RegisterAttribute<SquirrelWrapSystem, std::vector<FixedString>, &SquirrelWrapSystem::globalVarVal_>("GlobalVar_Val");
    return true;
}();

Talvek::EntitySystem* SquirrelWrapSystem::Create() { return new SquirrelWrapSystem; }

bool SquirrelWrapSystem::Init() {
    RegisterColumn<nullptr>(machine_);
    RegisterColumn<&defaultWaitTimeLeft_>(waitTimeLeft_);
    RegisterColumn<&defaultFileName_>(fileName_);
    RegisterColumn<nullptr>(globalVarName_);
    RegisterColumn<nullptr>(globalVarVal_);
    RegisterColumn<&defaultRunning_>(running_);
    RegisterColumn<&defaultTrigger_>(trigger_);
    RegisterColumn<&defaultTriggerKept_>(triggerKept_);
    return PostInit();
}

bool SquirrelWrapSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<SquirrelWrapSystem, &SquirrelWrapSystem::Update>(this));
    return true;
}

void SquirrelWrapSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    HSQUIRRELVM machine = sq_open(StackSize);
    machine_[i] = machine;
    sq_setprintfunc(machine, &printNothing, &printNothing);
    sq_pushroottable(machine);
    // The root table stays on the stack below everything the component does later.
    if (SQ_FAILED(sqstd_register_mathlib(machine))) {
        Talvek::Log::Error("script %s: the math library could not be registered", describe_(i).c_str());
    }
    if (nativeBinder_ != nullptr) {
        nativeBinder_(machine);
    }
}

void SquirrelWrapSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    if (machine_[i] == nullptr || fileName_[i].Empty()) {
        return;
    }
    (void)loadScript_(i);   // logged; the component simply has no script
}

bool SquirrelWrapSystem::loadScript_(unsigned i) {
    HSQUIRRELVM machine = machine_[i];
    const Talvek::DataLocation file(fileName_[i].Str());
    if (file.Invalid()) {
        Talvek::Log::Error("script %s: the file is missing or cannot be read", describe_(i).c_str());
        return false;
    }
    ScriptStream stream{file.Memory(), file.Size(), 0};
    const SQInteger top = sq_gettop(machine);
    if (SQ_FAILED(sq_readclosure(machine, &readStream, &stream))) {
        Talvek::Log::Error("script %s: not a compiled script: %s", describe_(i).c_str(), lastError_(machine).c_str());
        sq_settop(machine, top);
        return false;
    }
    sq_pushroottable(machine);
    const bool ran = SQ_SUCCEEDED(sq_call(machine, 1, SQTrue, SQTrue));
    sq_settop(machine, top);
    if (!ran) {
        Talvek::Log::Error("script %s: its top level failed: %s", describe_(i).c_str(), lastError_(machine).c_str());
    }
    return ran;
}

void SquirrelWrapSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    sq_close(machine_[i]);
    machine_[i] = nullptr;
}

void SquirrelWrapSystem::TriggerComponent(unsigned* component) {
    const unsigned i = *component;
    // Starting "main" on a paused machine would fail and lose the trigger: it waits instead.
    if (machine_[i] != nullptr && suspended(machine_[i])) {
        triggerKept_[i] = 1;
        return;
    }
    running_[i] = 0;
    trigger_[i] = 1;
}

void SquirrelWrapSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        HSQUIRRELVM machine = machine_[i];
        if (machine == nullptr) {
            continue;
        }
        if (waitTimeLeft_[i] > 0.0f) {
            waitTimeLeft_[i] -= dt;
            if (waitTimeLeft_[i] <= 0.0f) {
                waitTimeLeft_[i] = 0.0f;
                running_[i] = 0;
            }
        }
        // While the machine is paused only the end of its wait clears the running flag, so a
        // wait that ends right after the run that began it resumes the script, whatever the
        // trigger flag says.
        if (running_[i] == 0 && suspended(machine)) {
            trigger_[i] = 1;
            running_[i] = 1;
            resume_(i);
        }
        if (running_[i] == 1 && trigger_[i] == 1) {
            trigger_[i] = 0;
        }
        if (running_[i] == 0 && trigger_[i] == 1) {
            runMain_(i);
        }
        // A trigger kept through a wait runs "main" at the next update, once the script ended.
        if (triggerKept_[i] != 0 && machine_[i] != nullptr && !suspended(machine_[i])) {
            triggerKept_[i] = 0;
            running_[i] = 0;
            trigger_[i] = 1;
        }
    }
}

void SquirrelWrapSystem::resume_(unsigned i) {
    HSQUIRRELVM machine = machine_[i];
    const SQInteger top = sq_gettop(machine);
    if (SQ_FAILED(sq_wakeupvm(machine, SQFalse, SQFalse, SQFalse, SQFalse))) {
        Talvek::Log::Error("script %s: \"main\" failed after a wait: %s", describe_(i).c_str(),
                           lastError_(machine).c_str());
    }
    sq_settop(machine, top);
}

void SquirrelWrapSystem::runMain_(unsigned i) {
    if (running_[i] == 1) {
        return;
    }
    HSQUIRRELVM machine = machine_[i];
    if (suspended(machine)) {
        return;
    }
    const SQInteger top = sq_gettop(machine);
    // Without "main" the trigger stays pending and the lookup is tried again next frame.
    if (!rootSlot(machine, "main")) {
        return;
    }
    // A name without a value is skipped: nothing is read past the values.
    const std::vector<FixedString>& names = globalVarName_[i];
    const std::vector<FixedString>& values = globalVarVal_[i];
    const std::size_t pairs = std::min(names.size(), values.size());
    for (std::size_t k = 0; k < pairs; ++k) {
        const std::string_view value = values[k].View();
        sq_pushstring(machine, value.data(), static_cast<SQInteger>(value.size()));
        setRootSlot(machine, names[k].CStr());
    }
    sq_pushuserpointer(machine, World());
    setRootSlot(machine, "worldPtr_");
    sq_pushinteger(machine, static_cast<SQInteger>(ComponentEntity(i).Handle()));
    setRootSlot(machine, "entityPtr_");

    running_[i] = 1;
    sq_pushroottable(machine);
    const bool ran = SQ_SUCCEEDED(sq_call(machine, 1, SQTrue, SQTrue));
    sq_settop(machine, top);
    if (!ran) {
        Talvek::Log::Error("script %s: \"main\" failed: %s", describe_(i).c_str(), lastError_(machine).c_str());
    }
}

std::string SquirrelWrapSystem::describe_(unsigned i) const {
    std::string text = "\"" + fileName_[i].Str() + "\"";
    if (World() != nullptr) {
        text += " of entity \"" + ComponentEntity(i).Name() + "\"";
    }
    return text;
}

std::string SquirrelWrapSystem::lastError_(HSQUIRRELVM machine) {
    const SQInteger top = sq_gettop(machine);
    sq_getlasterror(machine);
    std::string text;
    if (sq_gettype(machine, -1) != OT_NULL && SQ_SUCCEEDED(sq_tostring(machine, -1))) {
        const SQChar* chars = nullptr;
        if (SQ_SUCCEEDED(sq_getstring(machine, -1, &chars)) && chars != nullptr) {
            text = chars;
        }
    }
    sq_settop(machine, top);
    sq_reseterror(machine);
    return text.empty() ? "no message" : text;
}

Talvek::World* SquirrelWrapSystem::GetWorld(HSQUIRRELVM machine) { return ScriptArgs::WorldOf(machine); }

EntityHandle SquirrelWrapSystem::GetEntity(HSQUIRRELVM machine) {
    Talvek::World* world = GetWorld(machine);
    if (world == nullptr || !rootSlot(machine, "entityPtr_")) {
        return EntityHandle();
    }
    SQInteger id = 0;
    const bool read = SQ_SUCCEEDED(sq_getinteger(machine, -1, &id)) && id >= 0;
    sq_pop(machine, 1);
    EntityHandle entity;
    if (read) {
        world->EntityById(entity, static_cast<unsigned>(id));
    }
    return entity;
}

}  // namespace Quillmoor
