// The entity system of component type "UICreditsFamilyController": four credits pages
// ("UIc0" to "UIc3") that the arrows "UICreditsLeft" and "UICreditsRight" turn, 0.5 s per
// turn with the old page sliding out as the new one slides in, and a back button
// ("UICreditsBack"). Every opening starts at the first page; showing or hiding is refused
// while a turn runs.
// Threads: the update thread.
#pragma once

#include "game/framework/GameComponentTypes.h"
#include "game/ui/ScreenFamilySystem.h"

namespace Quillmoor {

class UICreditsFamilyControllerSystem : public ScreenFamilySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UICreditsFamilyController;
    static constexpr unsigned PageCount = 4;
    enum : unsigned { LeftMember = PageCount, RightMember, BackMember };

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }
    void InitComponent(unsigned* component) override;
    // Phase 2: an opening or closing (one component per frame), else a running turn.
    void Update(float dt) override;

    // Ignored while a turn runs; an opening starts at page 0.
    void Show(unsigned i, bool open) override;
    // Any page is drawn.
    bool Visible(unsigned i) const override;
    unsigned Page(unsigned i) const { return page_[i]; }
    bool Turning(unsigned i) const { return previousTimer_[i] > 0.0f || nextTimer_[i] > 0.0f; }

protected:
    void declareColumns_() override;

private:
    void left_(unsigned i);
    void right_(unsigned i);
    void back_(unsigned i) { Show(i, false); }
    // One step of a turn: the page left goes out towards `away`, the page arriving comes in.
    void turn_(unsigned i, float& timer, unsigned leaving, float away, float dt);

    std::vector<uint32_t> page_;
    std::vector<float> previousTimer_;
    std::vector<float> nextTimer_;
};

using UICreditsFamilyControllerHandle = ScreenFamilyHandle<UICreditsFamilyControllerSystem>;

}  // namespace Quillmoor
