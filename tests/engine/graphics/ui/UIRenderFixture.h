// A world that draws: a started graphics system with the resource caches over the baked
// data, a two-sided render queue with a UI camera (one unit one pixel, the origin at the
// centre of the back buffer, y up) and a main camera, and a sync point whose seam runs the
// deferred calls, the queue's swap and the thread pool's finish step, as the game's does.
#pragma once

#include <vector>

#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "tests/engine/graphics/render/RenderFixture.h"
#include "tests/engine/graphics/ui/UIWorldFixture.h"

namespace Talvek::Test {

class UIRenderFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        uiCamera_.Projection(Matrix::Ortho(float(Width), float(Height), -10.0f, 10.0f));
        uiCamera_.ClearColor(Color(0, 0, 0, 1));
        uiCamera_.Priority(1);
        mainCamera_.ClearRenderTarget(false);
        queue_.MainCamera(queue_.RegisterCamera(&mainCamera_));
        queue_.UICamera(queue_.RegisterCamera(&uiCamera_));
        sync_.AddSyncFunc(SyncPoint::Function::FromMethod<RenderQueue, &RenderQueue::SwapQueue>(&queue_));
        sync_.AddSyncFunc(SyncPoint::Function::FromMethod<ThreadPool, &ThreadPool::FinishTasks>(&pool_));
        factory_.RegisterGraphicsSystems(&graphics_, &queue_, materials_.get(), models_.get());
        factory_.RegisterThreadingSystems(&sync_, &pool_);
        world_.Factory(&factory_);
    }

    void TearDown() override {
        world_.Deinit();
        sync_.Synchronize();   // the destructions the components handed to the handshake
        sync_.FinishDeferredCalls();
        RenderFixture::TearDown();
    }

    // One frame as the game runs it: the update, the seam, then drawing the side just filled.
    void Frame() {
        world_.Update(0.016f);
        sync_.Synchronize();
        queue_.Draw();
    }
    // The objects the last update queued (before the seam swaps them away).
    std::vector<RenderObject> Update() {
        world_.Update(0.016f);
        std::vector<RenderObject> queued = queue_.FillObjects();
        sync_.Synchronize();
        return queued;
    }

    EntityHandle Make(const std::string& name, const std::vector<unsigned>& types) { return entities_.Make(name, types); }
    template <class System, class Handle>
    Handle Get(const EntityHandle& entity) {
        return entity.Get<Handle>();
    }

    RenderQueue queue_{&graphics_, 2};
    Camera uiCamera_{&graphics_};
    Camera mainCamera_{&graphics_};
    SyncPoint sync_;
    GameFactory factory_;
    World world_{GameFactory::WORLD_PHASES, 32};
    UIEntities entities_{world_};
};

}  // namespace Talvek::Test
