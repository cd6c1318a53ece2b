#include "game/app/ContentPipeline.h"

#include "engine/world/ComponentTypes.h"
#include "engine/world/GameFactory.h"
#include "game/app/TileMapCompiler.h"

extern "C" {

void CPMain(std::vector<Talvek::CompilerDescriptor>* compilers) {
    Talvek::GameFactory::RegisterUserSystems(Talvek::GAME_SYSTEM_COUNT, Talvek::ComponentTypeNames,
                                             Talvek::ComponentTypeNameTable);
    if (compilers == nullptr) {
        return;
    }
    compilers->push_back({"TileMap", &Quillmoor::TileMapCompiler::Create, {{"map", "MAP"}}});
}

}
