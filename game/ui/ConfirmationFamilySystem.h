// The shape every yes-or-no question of the game shares: a panel with a yes and a no button
// as one screen family; no closes the question, yes does the family's own step. The
// families differ only in their member names and in what yes does.
// Threads: the update thread.
#pragma once

#include "game/ui/ScreenFamilySystem.h"

namespace Quillmoor {

class ConfirmationFamilySystem : public ScreenFamilySystem {
public:
    enum : unsigned { PanelMember, YesMember, NoMember };
    struct Names {
        const char* panel;
        const char* yes;
        const char* no;
    };

    // Finds the panel, yes and no, wires no then yes, and turns both buttons off.
    void InitComponent(unsigned* component) override;

protected:
    virtual Names names_() const = 0;
    // What yes does for component i.
    virtual void confirm_(unsigned i) = 0;

private:
    void yes_(unsigned i) { confirm_(i); }
    void no_(unsigned i) { Show(i, false); }
};

}  // namespace Quillmoor
