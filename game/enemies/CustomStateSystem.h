// The entity system of component type "CustomState": a concept's own list of state names
// ("StateNames", a name's id is its position), the name-to-id map rebuilt from it when the
// component awakes, and the current id, which behaviour trees set and test by name. Pure
// data with no update. Update thread only; the hooks run where the world adds components.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class CustomStateSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::CustomState;
    // The id a name that the map lacks resolves to: never a real state's.
    static constexpr int32_t NoState = -1;

    static inline const int32_t defaultIndex_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Rebuilds the name map: each name to its position, a repeated name to its later one.
    void AwakeComponent(unsigned* component) override;

private:
    friend class CustomStateHandle;

    std::vector<std::vector<Talvek::FixedString>> stateNames_;
    std::vector<std::map<std::string, int32_t>> nameMap_;
    std::vector<int32_t> index_;

    static const bool attributesRegistered_;
};

// A "CustomState" component: the system and the component's stable index pointer. The
// operations read and write one row and check nothing: callers test Exists first.
class CustomStateHandle {
public:
    using SystemType = CustomStateSystem;

    CustomStateHandle() = default;
    CustomStateHandle(CustomStateSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    TALVEK_COLUMN_ACCESSORS(int32_t, Index, index_)
    // The id of a name (exact, case-sensitive), or CustomStateSystem::NoState.
    int32_t IndexOf(const std::string& name) const {
        const auto& map = system_->nameMap_[*component_];
        const auto found = map.find(name);
        return found != map.end() ? found->second : CustomStateSystem::NoState;
    }

private:
    CustomStateSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
