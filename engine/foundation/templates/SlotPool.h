// A pool of records addressed by slot index. Used slots are chained in ascending order, so
// they can be walked from First() through Next(); a free slot is reused lowest index first.
// Slot indices stay valid while a slot is used; records move only when the pool grows (the
// vector reallocates), so a caller that keeps record pointers rebuilds them after growth.
// Not thread-safe: one thread owns a pool at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace Talvek {

template <class T>
class SlotPool {
public:
    static constexpr uint32_t None = 0xFFFFFFFFu;

    // The pool and slot index of an acquired record.
    struct Slot {
        SlotPool* pool = nullptr;
        uint32_t index = None;

        T& Record() const { return pool->records_[index]; }
    };

    SlotPool() = default;

    // Grows the pool to n slots; each new slot holds a copy of fill and is free. Existing
    // slots keep their state; an n at or below the current size changes nothing.
    void Resize(uint32_t n, const T& fill = T{}) {
        for (uint32_t j = Size(); j < n; ++j) {
            records_.push_back(fill);
            links_.push_back(j);
            pushFree_(j);
        }
    }

    // Takes the lowest free slot (or a new one at the end), stores the record there.
    Slot Acquire(const T& record) {
        ++used_;
        if (freeSlots_.empty()) {
            const uint32_t n = Size();
            records_.push_back(record);
            if (links_.empty()) {
                first_ = n;
            } else {
                // The pool is full, so the highest slot is the highest used one.
                links_.back() = n;
            }
            links_.push_back(None);
            return {this, n};
        }
        std::pop_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<uint32_t>());
        const uint32_t n = freeSlots_.back();
        freeSlots_.pop_back();
        links_[n] = first_;
        const uint32_t below = usedBelow_(n);
        if (below == None) {
            first_ = n;
        } else {
            links_[n] = links_[below];
            links_[below] = n;
        }
        records_[n] = record;
        return {this, n};
    }

    // Acquire, doubling the pool first when every slot is used; grew tells whether it did
    // (record pointers taken before are then stale).
    Slot AcquireGrowing(const T& record, bool& grew) {
        grew = false;
        if (static_cast<uint32_t>(used_) == Size()) {
            Resize(2 * Size(), T{});
            grew = true;
        }
        return Acquire(record);
    }

    // Returns a used slot to the pool; a free slot or an index past the pool is ignored.
    void Release(uint32_t slot) {
        if (!IsUsed(slot)) {
            return;
        }
        --used_;
        pushFree_(slot);
        const uint32_t below = usedBelow_(slot);
        if (below != None) {
            links_[below] = links_[slot];
        }
        if (first_ == slot) {
            first_ = links_[slot];
        }
        links_[slot] = slot;
    }
    void Release(const Slot& slot) { Release(slot.index); }

    // Frees every slot; the records stay as they are and the size does not change.
    void Clear() {
        freeSlots_.clear();
        for (uint32_t i = 0; i < Size(); ++i) {
            links_[i] = i;
            freeSlots_.push_back(i);   // ascending order is already a min-heap
        }
        first_ = None;
        used_ = 0;
    }

    bool IsUsed(uint32_t slot) const { return slot < links_.size() && links_[slot] > slot; }
    // Slots in the pool, used or free.
    uint32_t Size() const { return static_cast<uint32_t>(records_.size()); }
    int32_t Used() const { return used_; }
    // The lowest used slot, or None.
    uint32_t First() const { return first_; }
    // The next used slot above a used one, or None.
    uint32_t Next(uint32_t slot) const { return links_[slot]; }
    // The raw link of a slot: itself when free, else the next used slot or None.
    uint32_t Link(uint32_t slot) const { return links_[slot]; }

    T& operator[](uint32_t slot) { return records_[slot]; }
    const T& operator[](uint32_t slot) const { return records_[slot]; }

private:
    // The highest used slot below n, or None.
    uint32_t usedBelow_(uint32_t n) const {
        for (uint32_t i = n; i-- > 0;) {
            if (links_[i] > i) {
                return i;
            }
        }
        return None;
    }
    void pushFree_(uint32_t slot) {
        freeSlots_.push_back(slot);
        std::push_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<uint32_t>());
    }

    std::vector<T> records_;
    std::vector<uint32_t> links_;
    std::vector<uint32_t> freeSlots_;   // a min-heap
    uint32_t first_ = None;
    int32_t used_ = 0;
};

}  // namespace Talvek
