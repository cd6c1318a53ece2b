#include "game/app/ContentPipeline.h"

#include "engine/world/GameFactory.h"
#include "game/app/TileMapCompiler.h"
#include "game/framework/GameComponentTypes.h"

extern "C" {

void CPMain(std::vector<Talvek::CompilerDescriptor>* compilers) {
    Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                             Quillmoor::ComponentTypeNameTable);
    if (compilers == nullptr) {
        return;
    }
    compilers->push_back({"TileMap", &Quillmoor::TileMapCompiler::Create, {{"map", "MAP"}}});
}

}
