// entitybake: the project's tool for concept and world data.
//
//   entitybake concepts <source folder> <output folder>
//     Reads the concept source index "edb.yml" of the source folder (items of "Type" and
//     "File", each source being File + ".yml"), compiles every listed type into
//     <output>/Data/Concepts/<File>.bin and writes the concept index <output>/Data/edb.yml.
//   entitybake world <source folder> <world source> <output file>
//     Builds a world from a world source (a concept whose children are the root entities,
//     each an inline concept or a specialisation of a listed type) and writes its image. An
//     unsigned attribute written {Entity: Name} there bakes to that entity's id.
//
// Every source is checked first; any error (naming the file, the entity, the component and
// the key) fails the run, and nothing is written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSubNode.h"
#include "engine/world/Concept.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptEditor.h"
#include "engine/world/DStackAlloc.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "tools/entitybake/EntityReferences.h"
#include "tools/entitybake/SourceCheck.h"

namespace {

using namespace Talvek;
namespace fs = std::filesystem;

constexpr const char* INDEX = "edb.yml";
constexpr const char* BAKED_FOLDER = "Data/Concepts/";

using IndexItem = ConceptBuilder::IndexItem;

int usage() {
    std::fprintf(stderr,
                 "usage: entitybake concepts <source folder> <output folder>\n"
                 "       entitybake world <source folder> <world source> <output file>\n");
    return 2;
}

// Reads the whole source as a tree into io; false after printing why it cannot be.
bool readSource(const std::string& path, DataFileIOYAML& io) {
    const DataLocation location(path);
    if (location.Invalid()) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return false;
    }
    return io.Read(location) && io.Root() != nullptr;
}

// Reads the whole source as a tree and checks it; false after printing its errors.
bool checkSource(const std::string& path, const ConceptEditor& editor) {
    DataFileIOYAML io;
    return readSource(path, io) && CheckConceptSource(*io.Root(), path, editor) == 0;
}

bool readIndex(std::vector<IndexItem>& items) {
    if (!ConceptBuilder::ReadIndex(DataLocation(INDEX), items)) {
        return false;
    }
    bool good = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].type.empty() || items[i].file.empty()) {
            std::fprintf(stderr, "%s: item %zu of \"Entities\" needs \"Type\" and \"File\"\n", INDEX, i);
            good = false;
        }
    }
    return good;
}

bool writeBytes(const fs::path& path, const char* data, std::size_t size) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(data, static_cast<std::streamsize>(size));
    if (!out.good()) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return false;
    }
    return true;
}

int bakeConcepts(const fs::path& output) {
    std::vector<IndexItem> items;
    if (!readIndex(items)) {
        return 1;
    }
    ConceptEditor editor(GameFactory::SystemCount());
    if (!editor.Init(DataLocation(INDEX), "")) {
        return 1;
    }
    bool good = true;
    for (const IndexItem& item : items) {
        good = checkSource(item.file + ".yml", editor) && good;
    }
    if (!good) {
        return 1;
    }

    FileObjectSubNode index;
    index.Name("ConceptIndex");
    FileArraySubNode* entities = index.AddArray("Entities");
    for (const IndexItem& item : items) {
        Concept* made = editor.ConceptByType(item.type);
        if (made == nullptr) {
            std::fprintf(stderr, "%s.yml: concept type \"%s\" cannot be built\n", item.file.c_str(), item.type.c_str());
            return 1;
        }
        DStackAlloc buffer;
        made->Compile(buffer);
        const std::string baked = BAKED_FOLDER + item.file;
        if (!writeBytes(output / (baked + ".bin"), buffer.Data(), buffer.Size())) {
            return 1;
        }
        FileObjectSubNode* entry = entities->AddObject("ArrayItem");
        entry->AddData("Type", item.type);
        entry->AddData("File", baked);
    }
    DataFileIOYAML writer;
    writer.Root(&index);
    const fs::path indexPath = output / "Data" / INDEX;
    std::ofstream out(indexPath, std::ios::binary);
    writer.Write(out);
    if (!out.good()) {
        std::fprintf(stderr, "%s: cannot be written\n", indexPath.c_str());
        return 1;
    }
    return 0;
}

// Builds the world of a source tree; null (its concept gone) when it cannot be built.
World* buildWorld(const FileObjectSubNode& source, const std::string& path, ConceptEditor& editor,
                  GameFactory& factory, Concept*& level) {
    level = editor.ConceptFromSource(&source, path);
    if (level == nullptr) {
        return nullptr;
    }
    World* world = nullptr;
    factory.CreateWorld(world);
    if (!world->InitConcept(level)) {
        world->DeinitConcept();
        factory.DestroyWorld(world);
        level->Deinit();
        delete level;
        level = nullptr;
        return nullptr;
    }
    return world;
}

void destroyWorld(GameFactory& factory, World* world, Concept* level) {
    world->DeinitConcept();
    factory.DestroyWorld(world);
    level->Deinit();
    delete level;
}

int bakeWorld(const std::string& source, const fs::path& output) {
    ConceptEditor editor(GameFactory::SystemCount());
    DataFileIOYAML io;
    if (!editor.Init(DataLocation(INDEX), "") || !readSource(source, io) ||
        CheckConceptSource(*io.Root(), source, editor, true) != 0) {
        return 1;
    }
    GameFactory factory;
    Concept* level = nullptr;
    const std::vector<EntityReference> references = TakeEntityReferences(*io.Root());
    if (!references.empty()) {
        // A first build with the references at no entity gives every name its id.
        World* draft = buildWorld(*io.Root(), source, editor, factory, level);
        if (draft == nullptr) {
            return 1;
        }
        const bool resolved = ResolveEntityReferences(references, *draft, source);
        destroyWorld(factory, draft, level);
        if (!resolved) {
            return 1;
        }
    }
    World* world = buildWorld(*io.Root(), source, editor, factory, level);
    if (world == nullptr) {
        return 1;
    }
    std::error_code ignored;
    fs::create_directories(output.parent_path(), ignored);
    const bool written = world->Serialize(output.string());
    destroyWorld(factory, world, level);
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return usage();
    }
    const std::string command = argv[1];
    const fs::path sources = fs::absolute(argv[2]);
    Log::Quiet(true);
    // The component-type ids of the game's table, so baked ids match the running game's.
    GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames, Quillmoor::ComponentTypeNameTable);
    if (!DataLocation::Init() || !DataLocation::AddLocation(sources.string())) {
        std::fprintf(stderr, "%s: the source folder cannot be opened\n", sources.c_str());
        return 1;
    }
    int result = 2;
    if (command == "concepts" && argc == 4) {
        result = bakeConcepts(fs::absolute(argv[3]));
    } else if (command == "world" && argc == 5) {
        result = bakeWorld(argv[3], fs::absolute(argv[4]));
    } else {
        usage();
    }
    DataLocation::Deinit();
    return result;
}
