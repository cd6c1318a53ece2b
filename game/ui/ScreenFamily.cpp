#include "game/ui/ScreenFamily.h"

#include "engine/foundation/app/Game.h"

namespace Quillmoor {

float ScreenFamily::AspectFactor() {
    const Talvek::Vector2& size = Talvek::Game::Instance().Size();
    if (size.x <= 0.0f) {
        return 1.0f;
    }
    return (size.y / size.x) / 0.75f;
}

}  // namespace Quillmoor
