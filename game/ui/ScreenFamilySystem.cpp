#include "game/ui/ScreenFamilySystem.h"

#include "engine/app/Game.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/world/World.h"
#include "game/ui/ScreenFamily.h"

namespace Quillmoor {

bool ScreenFamilySystem::Init() {
    RegisterColumn<nullptr>(open_);
    RegisterColumn<nullptr>(fadeTimer_);
    RegisterColumn<nullptr>(members_);
    declareColumns_();
    return PostInit();
}

bool ScreenFamilySystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<ScreenFamilySystem, &ScreenFamilySystem::Update>(this));
    return true;
}

void ScreenFamilySystem::DeinitComponent(unsigned* component) {
    if (*component < listeners_.size()) {
        listeners_[*component].reset();
    }
}

void ScreenFamilySystem::Update(float) {
    const float dt = Talvek::Game::Instance().FrameTime();
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        fade_(*it, dt);
    }
}

void ScreenFamilySystem::initMembers_(unsigned i, std::initializer_list<MemberDesc> descs, bool disableButtons) {
    Talvek::World* world = World();
    std::vector<Member>& members = members_[i];
    members.clear();
    for (const MemberDesc& desc : descs) {
        Member m;
        m.roles = desc.roles;
        Talvek::EntityHandle entity;
        world->EntityByName(entity, desc.name);
        if (!entity.Exists()) {
            ScreenFamily::ReportMissing(world, desc.name, nullptr);
        } else {
            m.sprite = entity.Get<Talvek::SpriteHandle>();
            m.resize = entity.Get<Talvek::UIResizeHandle>();
            if (!m.sprite.Exists()) {
                ScreenFamily::ReportMissing(world, desc.name, "Sprite");
            }
            if ((desc.roles & Moves) != 0 && !m.resize.Exists()) {
                ScreenFamily::ReportMissing(world, desc.name, "UIResize");
            }
            if ((desc.roles & Button) != 0) {
                m.button = entity.Get<InteractiveUIButtonHandle>();
                if (!m.button.Exists()) {
                    ScreenFamily::ReportMissing(world, desc.name, "InteractiveUIButton");
                }
            }
        }
        if (m.resize.Exists()) {
            m.base = m.resize.Position();
        }
        members.push_back(m);
    }
    if (listeners_.size() <= i) {
        listeners_.resize(i + 1);
    }
    listeners_[i] = std::make_unique<Listener>(Listener{this, ComponentHandle(i)});
    if (disableButtons) {
        EnableButtons(i, false);
    }
}

void ScreenFamilySystem::Show(unsigned i, bool open) {
    open_[i] = open ? 1 : 0;
    fadeTimer_[i] = FadeTime;
    EnableButtons(i, false);
}

bool ScreenFamilySystem::Visible(unsigned i) const {
    const std::vector<Member>& members = members_[i];
    return !members.empty() && members[0].sprite.Exists() && members[0].sprite.Opacity() > 0.0f;
}

void ScreenFamilySystem::EnableButtons(unsigned i, bool enabled) {
    for (Member& m : members_[i]) {
        if (m.button.Exists()) {
            m.button.Enabled(enabled);
        }
    }
}

void ScreenFamilySystem::ResetButtonLooks(unsigned i) {
    for (Member& m : members_[i]) {
        if ((m.roles & Button) != 0 && m.sprite.Exists()) {
            m.sprite.CurrentMaterial(0);
        }
    }
}

bool ScreenFamilySystem::fade_(unsigned i, float dt) {
    float t = fadeTimer_[i];
    if (t <= 0.0f) {
        return false;
    }
    t -= dt;
    if (t <= 0.0f) {
        if (open_[i] != 0) {
            EnableButtons(i, true);
        }
        t = 0.0f;
    }
    fadeTimer_[i] = t;
    applyFade_(i, t);
    return true;
}

void ScreenFamilySystem::applyFade_(unsigned i, float t) {
    const bool open = open_[i] != 0;
    const float p = open ? 2.0f * t : 1.0f - 2.0f * t;
    const float e = Talvek::Interpolation::EaseSquareInOut(p);
    const float opacity = open ? 1.0f - 2.0f * t : 2.0f * t;
    for (Member& m : members_[i]) {
        if ((m.roles & Moves) != 0 && m.resize.Exists()) {
            m.resize.Position(m.base + Talvek::Vector3(0.0f, -SlideDepth * e, 0.0f));
        }
        if (!m.sprite.Exists()) {
            continue;
        }
        if ((m.roles & Fades) != 0) {
            m.sprite.Opacity(opacity);
        }
        if (!open && (m.roles & ResetsLook) != 0) {
            m.sprite.CurrentMaterial(0);
        }
    }
}

}  // namespace Quillmoor
