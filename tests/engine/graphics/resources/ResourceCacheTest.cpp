#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/threads/ThreadPool.h"
#include "engine/graphics/resources/ResourceCache.h"

namespace Talvek {
namespace {

// A resource of the test cache: it knows its path; paths starting with "missing" fail.
struct Thing {
    std::string path;
    int generation = 0;
};

class ThingCache;

class ThingTask {
public:
    void Bind(ResourceCache<Thing, ThingTask>* cache, const std::string& path, uint32_t slot);
    DelegateEx<void*, void> WorkStage() { return DelegateEx<void*, void>::FromMethod<ThingTask, &ThingTask::work_>(this); }
    DelegateEx<void*, void> FinishStage() {
        return DelegateEx<void*, void>::FromMethod<ThingTask, &ThingTask::finish_>(this);
    }

    ThingCache* cache_ = nullptr;
    std::string path_;
    uint32_t slot_ = 0;
    Thing* result_ = nullptr;
    ThingTask* next_ = nullptr;
    ThingTask* prev_ = nullptr;

private:
    void work_(void*);
    void finish_(void*);
};

class ThingCache : public ResourceCache<Thing, ThingTask> {
public:
    explicit ThingCache(ThreadPool* pool) : ResourceCache(pool) { default_ = new Thing{"default"}; }
    ~ThingCache() override { delete default_; }

    std::atomic<int> works{0};
    std::atomic<int> generations{0};
    int finishes = 0;   // finish stages run (main thread)
    std::multiset<std::string> destroyed;

protected:
    void destroyResource_(Thing* thing) override {
        destroyed.insert(thing->path);
        delete thing;
    }
};

void ThingTask::Bind(ResourceCache<Thing, ThingTask>* cache, const std::string& path, uint32_t slot) {
    cache_ = static_cast<ThingCache*>(cache);
    path_ = path;
    slot_ = slot;
}

void ThingTask::work_(void*) {
    if (path_.rfind("missing", 0) != 0) {
        result_ = new Thing{path_, ++cache_->generations};
    }
    ++cache_->works;
}

void ThingTask::finish_(void*) {
    if (result_ != nullptr) {
        cache_->Publish(slot_, result_);
    }
    result_ = nullptr;
    ++cache_->finishes;
    cache_->ReturnTask(this);
}

class ResourceCacheTest : public ::testing::Test {
protected:
    void SetUp() override { pool_.Startup(); }
    void TearDown() override {
        pool_.Shutdown();
        cache_.UnloadAll();
    }

    // Waits until the workers have run works work stages in all (a minute at most).
    void awaitWorks(int works) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (cache_.works.load() < works && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(cache_.works.load(), works);
    }
    // One frame seam: the pool's finish step.
    void seam() { pool_.FinishTasks(nullptr); }
    // Seams until done holds after one (a minute at most): a job reaches the finished list
    // only some time after its work stage returns.
    bool seamUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        do {
            seam();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    ThreadPool pool_{2};
    ThingCache cache_{&pool_};
};

TEST_F(ResourceCacheTest, TwoLoadsOfOnePathShareOneSlotAndOneJob) {
    const auto first = cache_.Load("Things/A");
    const auto second = cache_.Load("Things/A");
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache_.Load("Things/B").Slot(), 1u);
    awaitWorks(2);
    ASSERT_TRUE(seamUntil([&] { return cache_.finishes == 2; }));
    EXPECT_EQ(cache_.Load("Things/A"), first);   // after it loaded: still the same slot, no job
    // A job queued for it would have run by the time a later one has been finished.
    const auto later = cache_.Load("Things/C");
    ASSERT_TRUE(seamUntil([&] { return later.Loaded(); }));
    EXPECT_EQ(cache_.works.load(), 3);
    EXPECT_EQ(first->path, "Things/A");
}

TEST_F(ResourceCacheTest, ObjectIsPublishedAtTheSeamNotBefore) {
    const auto handle = cache_.Load("Things/A");
    EXPECT_EQ(handle.Get(), cache_.Default());
    awaitWorks(1);
    EXPECT_EQ(handle.Get(), cache_.Default());
    EXPECT_FALSE(handle.Loaded());
    ASSERT_TRUE(seamUntil([&] { return handle.Loaded(); }));
    EXPECT_EQ(handle->path, "Things/A");
}

TEST_F(ResourceCacheTest, FailedLoadShowsTheDefaultForGood) {
    const auto handle = cache_.Load("missing/A");
    awaitWorks(1);
    ASSERT_TRUE(seamUntil([&] { return cache_.finishes == 1; }));
    EXPECT_EQ(handle.Get(), cache_.Default());
    EXPECT_FALSE(handle.Loaded());
    EXPECT_EQ(cache_.Load("missing/A"), handle);
    EXPECT_EQ(cache_.LoadImmediate("missing/B").Get(), cache_.Default());
}

TEST_F(ResourceCacheTest, ImmediateLoadPublishesAtOnceAndReusesItsTask) {
    const auto a = cache_.LoadImmediate("Things/A");
    EXPECT_TRUE(a.Loaded());
    EXPECT_EQ(a->path, "Things/A");
    cache_.LoadImmediate("Things/B");
    cache_.LoadImmediate("Things/C");
    EXPECT_EQ(cache_.TaskCount(), 1u);
}

TEST_F(ResourceCacheTest, ReloadKeepsTheOldObjectAliveUntilTwoSeamsHavePassed) {
    auto handle = cache_.LoadImmediate("Things/A");
    const Thing* old = handle.Get();
    EXPECT_EQ(old->generation, 1);
    // A frame queued before the reload may still be drawing with the old object.
    cache_.Reload(handle);
    EXPECT_EQ(handle.Get(), cache_.Default());
    EXPECT_TRUE(handle.Loaded());   // the bit stays while the default shows
    awaitWorks(2);
    int seams = 0;
    ASSERT_TRUE(seamUntil([&] {
        ++seams;
        return !cache_.destroyed.empty();
    }));
    EXPECT_GE(seams, 2) << "destroyed before two seams had passed";
    EXPECT_EQ(cache_.destroyed.count("Things/A"), 1u);
    ASSERT_TRUE(seamUntil([&] { return handle->generation == 2; }));
}

TEST_F(ResourceCacheTest, TwoReloadsInARowLeakNothing) {
    auto handle = cache_.LoadImmediate("Things/A");
    cache_.Reload(handle);
    cache_.Reload(handle);   // the slot shows the default: nothing more to retire
    awaitWorks(3);
    // Both loads are published (the second retiring the first) before the immediate one.
    ASSERT_TRUE(seamUntil([&] { return cache_.finishes == 3; }));
    EXPECT_EQ(handle->path, "Things/A");
    EXPECT_GE(handle->generation, 2);
    cache_.ReloadImmediate(handle);
    EXPECT_EQ(handle->generation, 4);
    // Generations 1 to 3 are gone, 4 is published; the sanitizer build checks nothing leaked.
    EXPECT_TRUE(seamUntil([&] { return cache_.destroyed.size() == 3u; }));
    EXPECT_EQ(handle->generation, 4);
}

TEST_F(ResourceCacheTest, ReloadAllSkipsEmptyPathsAndUnloadChangesNothing) {
    auto empty = cache_.LoadImmediate("");
    auto a = cache_.LoadImmediate("Things/A");
    EXPECT_EQ(empty->path, "");
    const Thing* before = empty.Get();
    cache_.ReloadAllImmediate();
    EXPECT_EQ(empty.Get(), before);
    EXPECT_EQ(a->generation, 3);
    cache_.Unload(a);
    EXPECT_EQ(a->generation, 3);
}

TEST_F(ResourceCacheTest, NewSlotsDoNotDisturbHandlesResolvedMeanwhile) {
    const auto first = cache_.LoadImmediate("Things/first");
    std::atomic<bool> resolving{false}, done{false};
    // The loader starts once this thread resolves, so the two overlap however fast queuing is.
    std::thread loader([&] {
        while (!resolving.load()) {
            std::this_thread::yield();
        }
        for (int i = 0; i < 3000; ++i) {
            cache_.Load("missing/" + std::to_string(i));
        }
        done = true;
    });
    int resolved = 0;
    do {
        ASSERT_EQ(first->path, "Things/first");
        const uint32_t count = cache_.SlotCount();
        ASSERT_NE(cache_.Resolve(count - 1), nullptr);
        ++resolved;
        resolving = true;
    } while (!done.load());
    loader.join();
    EXPECT_EQ(cache_.SlotCount(), 3001u);
    EXPECT_GT(resolved, 0);
    awaitWorks(3001);
    EXPECT_TRUE(seamUntil([&] { return cache_.finishes == 3001; }));
}

}  // namespace
}  // namespace Talvek
