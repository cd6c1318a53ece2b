// Loads each resource of one kind once per path and shares it through handles. A caller gets
// a Handle (cache, slot) at once; the slot shows the cache's default resource until the load
// has finished. A load runs in two stages on the thread pool: the task's work stage reads
// and builds the object on a worker, its finish stage creates the GPU objects on the main
// thread at the frame seam and publishes the object in its slot.
//
// Threads: Load, Reload and the immediate variants run on the update thread (game code) or on
// the main thread (engine code, finish stages at the seam), never both at once. The main
// thread resolves handles while it draws, at the same time as the update thread may take new
// slots: slots live in chunks that never move, and a slot's object and loaded bit are atomic.
// A reloaded slot shows the default at once; the object it held is destroyed on the main
// thread two seams later, once no frame that could have drawn with it is still in flight.
//
// The thread pool must have finished or dropped the cache's jobs before the cache is deleted.
//
// Task requirements: default-constructible; Bind(ResourceCache*, path, slot); WorkStage()
// and FinishStage() delegates; public link members next_ and prev_ for the free list; the
// finish stage ends with ReturnTask.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/templates/DelegateEx.h"
#include "engine/foundation/templates/HashTable.h"
#include "engine/foundation/templates/IntrusiveList.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/threads/ThreadPool.h"

namespace Talvek {

template <class T, class Task>
class ResourceCache {
public:
    class Handle {
    public:
        Handle() = default;
        Handle(ResourceCache* cache, uint32_t slot) : cache_(cache), slot_(slot) {}

        // The slot's current object: the default until the slot's own is published. Null
        // for a handle of no cache.
        T* Get() const { return cache_ != nullptr ? cache_->Resolve(slot_) : nullptr; }
        T* operator->() const { return Get(); }
        T& operator*() const { return *Get(); }
        // Whether the slot's own object has been published.
        bool Loaded() const { return cache_ != nullptr && cache_->Loaded(slot_); }

        ResourceCache* Cache() const { return cache_; }
        uint32_t Slot() const { return slot_; }
        bool Valid() const { return cache_ != nullptr; }
        bool operator==(const Handle& other) const { return cache_ == other.cache_ && slot_ == other.slot_; }

    private:
        ResourceCache* cache_ = nullptr;
        uint32_t slot_ = 0;
    };

    // Slots per chunk, and the most slots a cache holds (a request past it gets the default).
    static constexpr uint32_t ChunkSlots = 256;
    static constexpr uint32_t MaxChunks = 1024;
    static constexpr uint32_t MaxSlots = ChunkSlots * MaxChunks;

    explicit ResourceCache(ThreadPool* pool) : pool_(pool) {}
    // Deletes every task and the slot table; published objects are UnloadAll's to destroy.
    virtual ~ResourceCache() {
        freeTasks_.Clear();
        waiting_.Clear();
        freeRetired_.Clear();
        for (Task* task : allTasks_) {
            delete task;
        }
        for (Retired* retired : allRetired_) {
            delete retired;
        }
        for (auto& chunk : chunks_) {
            delete[] chunk.load(std::memory_order_relaxed);
        }
    }
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    // The handle of the path's slot; the first request of a path queues one load job, later
    // requests (in flight, loaded or failed) return the same slot and queue nothing.
    Handle Load(const std::string& path) {
        Handle handle;
        if (!load_(handle, path)) {
            queue_(handle.Slot());
        }
        return handle;
    }
    // As Load, with both stages run on the calling thread (the main thread: they create GPU
    // objects). A failure leaves the default in the slot.
    Handle LoadImmediate(const std::string& path) {
        Handle handle;
        if (!load_(handle, path)) {
            runNow_(handle.Slot());
        }
        return handle;
    }

    // Loads the slot's path again: the slot shows the default at once, the object it held is
    // retired (destroyed two seams later on the main thread). The loaded bit stays as it was.
    void Reload(Handle& handle) {
        if (retireSlot_(handle)) {
            queue_(handle.Slot());
        }
    }
    void ReloadImmediate(Handle& handle) {
        if (retireSlot_(handle)) {
            runNow_(handle.Slot());
        }
    }
    // Reload / ReloadImmediate of every slot whose path is not empty, in slot order.
    void ReloadAll() {
        for (uint32_t i = 0, n = SlotCount(); i < n; ++i) {
            if (!slot_(i).path.empty()) {
                Handle handle(this, i);
                Reload(handle);
            }
        }
    }
    void ReloadAllImmediate() {
        for (uint32_t i = 0, n = SlotCount(); i < n; ++i) {
            if (!slot_(i).path.empty()) {
                Handle handle(this, i);
                ReloadImmediate(handle);
            }
        }
    }
    // Does nothing: the object stays published and the slot taken.
    void Unload(Handle&) {}
    // Destroys every published object and every retired one still waiting, and empties the
    // slots; the cache is not used for loading afterwards (main thread, at shutdown).
    void UnloadAll() {
        destroyRetired_();
        for (uint32_t i = 0, n = SlotCount(); i < n; ++i) {
            Slot& slot = slot_(i);
            T* object = slot.object.exchange(nullptr, std::memory_order_acq_rel);
            if (object != nullptr && object != default_) {
                destroyResource_(object);
            }
            slot.path.clear();
        }
    }

    // The object a slot shows now (any thread); the default for a slot that was never taken.
    T* Resolve(uint32_t slot) const {
        return slot < SlotCount() ? slot_(slot).object.load(std::memory_order_acquire) : default_;
    }
    bool Loaded(uint32_t slot) const {
        return slot < SlotCount() && slot_(slot).loaded.load(std::memory_order_acquire);
    }
    // The path a slot was taken for (the thread that loads).
    const std::string& Path(uint32_t slot) const { return slot_(slot).path; }
    uint32_t SlotCount() const { return slotCount_.load(std::memory_order_acquire); }
    T* Default() const { return default_; }
    ThreadPool* Pool() const { return pool_; }
    // Task objects the cache has made so far (each reused once its load ends).
    size_t TaskCount() const { return allTasks_.size(); }

    // Publishes an object in a slot and sets its loaded bit (finish stages, main thread). An
    // object the slot showed already (two reloads finishing one after the other) is retired.
    void Publish(uint32_t slot, T* object) {
        Slot& s = slot_(slot);
        T* old = s.object.exchange(object, std::memory_order_acq_rel);
        s.loaded.store(true, std::memory_order_release);
        if (old != nullptr && old != default_ && old != object) {
            retire_(old);
        }
    }
    // Gives a task back to the free list once its finish stage is done.
    void ReturnTask(Task* task) { freeTasks_.PushBack(task); }

protected:
    // Frees one object of the cache's kind.
    virtual void destroyResource_(T* object) = 0;

    // Finds or takes the path's slot; true when the path was known already. A cache that is
    // full hands out a handle past its slots, which shows the default for good (logged).
    bool load_(Handle& out, const std::string& path) {
        if (auto* entry = index_.Find(path)) {
            out = entry->value;
            return true;
        }
        const uint32_t slot = slotCount_.load(std::memory_order_relaxed);
        if (slot >= MaxSlots) {
            Log::Error("%s: not loaded, the cache already holds %u resources", path.c_str(), MaxSlots);
            out = Handle(this, MaxSlots);
            return true;
        }
        auto& chunk = chunks_[slot / ChunkSlots];
        if (chunk.load(std::memory_order_relaxed) == nullptr) {
            chunk.store(new Slot[ChunkSlots], std::memory_order_release);
        }
        Slot& s = slot_(slot);
        s.path = path;
        s.object.store(default_, std::memory_order_relaxed);
        s.loaded.store(false, std::memory_order_relaxed);
        // The slot is complete before the count that lets other threads see it.
        slotCount_.store(slot + 1, std::memory_order_release);
        out = Handle(this, slot);
        index_.Insert(path, out);
        return false;
    }
    // The most recently returned free task, or a new one kept for the cache's life.
    Task* getTask_() {
        if (Task* task = freeTasks_.PopBack()) {
            return task;
        }
        auto* task = new Task();
        allTasks_.push_back(task);
        return task;
    }
    void returnTask_(Task* task) { ReturnTask(task); }
    // The immediate load of a resource whose GPU step loads what it depends on at once too:
    // a new slot gets a fresh object (made by make) published once InitFile and
    // InitGPUImmediate succeed; a failure leaves the default in the slot.
    template <class Make>
    Handle loadWholeNow_(const std::string& path, Make make) {
        Handle handle;
        if (load_(handle, path)) {
            return handle;
        }
        T* object = make();
        if (object->InitFile(DataLocation(path)) && object->InitGPUImmediate()) {
            Publish(handle.Slot(), object);
        } else {
            delete object;
        }
        return handle;
    }

    T* default_ = nullptr;

private:
    struct Slot {
        std::atomic<T*> object{nullptr};
        std::atomic<bool> loaded{false};
        std::string path;
    };

    // An object taken out of its slot by a reload, destroyed once two seams have passed:
    // frames queued before the reload may still draw with it until then.
    struct Retired {
        ResourceCache* cache = nullptr;
        T* object = nullptr;
        uint32_t seams = 0;
        Retired* next_ = nullptr;
        Retired* prev_ = nullptr;

        void pass_(void*) {
            if (++seams < 2) {
                cache->pool_->AddTask(DelegateEx<void*, void>::NoOp(),
                                      DelegateEx<void*, void>::FromMethod<Retired, &Retired::pass_>(this));
                return;
            }
            cache->destroyRetiredOne_(this);
        }
    };
    using RetiredList = IntrusiveList<Retired, TALVEK_IL_OFFSET(Retired, next_), TALVEK_IL_OFFSET(Retired, prev_)>;

    Slot& slot_(uint32_t i) const {
        return chunks_[i / ChunkSlots].load(std::memory_order_acquire)[i % ChunkSlots];
    }

    void queue_(uint32_t slot) {
        Task* task = getTask_();
        task->Bind(this, slot_(slot).path, slot);
        pool_->AddTask(task->WorkStage(), task->FinishStage());
    }
    void runNow_(uint32_t slot) {
        Task* task = getTask_();
        task->Bind(this, slot_(slot).path, slot);
        task->WorkStage()(nullptr);
        task->FinishStage()(nullptr);
    }

    // Puts the default back into a handle's slot and retires what it showed; false for a
    // handle of another cache or of no slot.
    bool retireSlot_(Handle& handle) {
        if (handle.Cache() != this || handle.Slot() >= SlotCount()) {
            return false;
        }
        T* old = slot_(handle.Slot()).object.exchange(default_, std::memory_order_acq_rel);
        if (old != nullptr && old != default_) {
            retire_(old);
        }
        return true;
    }
    void retire_(T* object) {
        Retired* retired = freeRetired_.PopBack();
        if (retired == nullptr) {
            retired = new Retired();
            allRetired_.push_back(retired);
        }
        retired->cache = this;
        retired->object = object;
        retired->seams = 0;
        waiting_.PushBack(retired);
        pool_->AddTask(DelegateEx<void*, void>::NoOp(),
                       DelegateEx<void*, void>::FromMethod<Retired, &Retired::pass_>(retired));
    }
    void destroyRetiredOne_(Retired* retired) {
        if (retired->object != nullptr) {
            destroyResource_(retired->object);
            retired->object = nullptr;
            waiting_.Remove(retired);
            freeRetired_.PushBack(retired);
        }
    }
    // Destroys what still waits; their pending seam jobs then find nothing to destroy.
    void destroyRetired_() {
        while (Retired* retired = waiting_.PopFront()) {
            destroyResource_(retired->object);
            retired->object = nullptr;
        }
    }

    ThreadPool* pool_;
    mutable std::array<std::atomic<Slot*>, MaxChunks> chunks_{};
    std::atomic<uint32_t> slotCount_{0};
    std::vector<Task*> allTasks_;
    IntrusiveList<Task, TALVEK_IL_OFFSET(Task, next_), TALVEK_IL_OFFSET(Task, prev_)> freeTasks_;
    HashTable<std::string, Handle> index_{500};
    std::vector<Retired*> allRetired_;
    RetiredList waiting_;
    RetiredList freeRetired_;
};

}  // namespace Talvek
