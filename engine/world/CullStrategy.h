// The base of a world's cull strategy: once per frame, after update phase 3, World::Update
// empties its visible list and calls Cull, which adds the visible ids through
// World::AddVisibleEntity. A world without a strategy sees every live entity.
// The world owns an installed strategy: World::Deinit deinitialises and deletes it.
#pragma once

namespace Talvek {

class World;

class CullStrategy {
public:
    explicit CullStrategy(Talvek::World* world) : world_(world) {}
    CullStrategy(const CullStrategy&) = default;
    CullStrategy& operator=(const CullStrategy&) = default;

    virtual ~CullStrategy() = default;
    [[nodiscard]] virtual bool Init() { return true; }
    virtual void Deinit() {}
    // Offered to strategies that keep their own structures; the world does not call them.
    virtual void AddEntity(unsigned id) { (void)id; }
    virtual void RemoveEntity(unsigned id) { (void)id; }
    // Adds the ids of the visible entities to the world's visible list.
    virtual void Cull() {}

    Talvek::World* World() const { return world_; }

private:
    Talvek::World* world_;
};

}  // namespace Talvek
