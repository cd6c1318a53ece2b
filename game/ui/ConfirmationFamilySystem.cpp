/*
 * Builds a yes-or-no question from the three names a family supplies, listed in the order of
 * PanelMember, YesMember and NoMember, which index the button callbacks.
 */
#include "game/ui/ConfirmationFamilySystem.h"

namespace Quillmoor {

void ConfirmationFamilySystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Names names = names_();
    initMembers_(i, {{names.panel, Panel}, {names.yes, Pressable}, {names.no, Pressable}});
    onRelease_<ConfirmationFamilySystem, &ConfirmationFamilySystem::no_>(i, NoMember);
    onRelease_<ConfirmationFamilySystem, &ConfirmationFamilySystem::yes_>(i, YesMember);
}

}  // namespace Quillmoor
