// Ties component-type ids, names and systems together and makes worlds. The static name
// tables are filled by RegisterUserSystems (the game library calls it first thing at start-up
// with its 113 names), before any thread starts; afterwards they are only read, from any
// thread. An instance hands worlds and systems the engine's shared services (none owned).
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/templates/HashTable.h"

namespace Talvek {

class ConceptBuilder;
class GraphicsSystem;
class MaterialCache;
class ModelCache;
class RenderQueue;
class ShaderCache;
class SyncPoint;
class TextureCache;
class ThreadPool;
class World;

class GameFactory {
public:
    static constexpr unsigned WORLD_PHASES = 7;

    // The names of ids 0 to 17, then names[0..count-1] as ids 18 on; the id table becomes the
    // engine's names plus every entry of ids (replacing a name already present). A second
    // call replaces the first.
    static void RegisterUserSystems(unsigned count, const std::string* names,
                                    const HashTable<std::string, unsigned>& ids);
    // Names registered (131 after the game's registration, 0 before).
    static unsigned SystemCount() { return static_cast<unsigned>(nameTable_.size()); }
    static bool HasSystemName(unsigned id) { return id < SystemCount(); }
    // The name of an id, or the empty string beyond the table.
    static const std::string& SystemName(unsigned id);
    // Names match exactly (case-sensitive).
    static bool HasSystemId(const std::string& name) { return idTable_.Find(name) != nullptr; }
    // The id of a name, or 0xFFFFFFFF when it is not registered.
    static unsigned SystemId(const std::string& name);

    void RegisterGraphicsSystems(Talvek::GraphicsSystem* graphics, Talvek::RenderQueue* queue,
                                 Talvek::MaterialCache* materials, Talvek::ModelCache* models);
    void RegisterThreadingSystems(Talvek::SyncPoint* syncPoint, Talvek::ThreadPool* threadPool);

    Talvek::GraphicsSystem* GraphicsSystem() const { return graphicsSystem_; }
    Talvek::RenderQueue* RenderQueue() const { return renderQueue_; }
    Talvek::MaterialCache* MaterialCache() const { return materialCache_; }
    Talvek::ModelCache* ModelCache() const { return modelCache_; }
    // The texture and shader caches the material cache loads with; null without one.
    Talvek::TextureCache* TextureCache() const;
    Talvek::ShaderCache* ShaderCache() const;
    Talvek::SyncPoint* SyncPoint() const { return syncPoint_; }
    Talvek::ThreadPool* ThreadPool() const { return threadPool_; }

    // A world of 7 phases and SystemCount() type slots, made by this factory.
    void CreateWorld(Talvek::World*& out);
    // Deletes the world (the owner has called World::Deinit); world becomes null.
    void DestroyWorld(Talvek::World*& world);
    // A new, empty concept builder.
    void CreateConceptBuilder(ConceptBuilder*& out);
    // Deletes the builder (the owner has called ConceptBuilder::Deinit); builder becomes null.
    void DestroyConceptBuilder(ConceptBuilder*& builder);

private:
    Talvek::GraphicsSystem* graphicsSystem_ = nullptr;
    Talvek::RenderQueue* renderQueue_ = nullptr;
    Talvek::MaterialCache* materialCache_ = nullptr;
    Talvek::ModelCache* modelCache_ = nullptr;
    Talvek::SyncPoint* syncPoint_ = nullptr;
    Talvek::ThreadPool* threadPool_ = nullptr;

    static std::vector<std::string> nameTable_;
    static HashTable<std::string, unsigned> idTable_;
};

}  // namespace Talvek
