// The engine's map from text keys to values: a fixed number of buckets (a prime chosen at
// construction, never grown or rehashed), each a list of entries in insertion order between
// two sentinels. The buckets are chained sentinel to sentinel, so one walk along the links
// visits every entry in a fixed order: bucket by bucket, and within a bucket by insertion.
// Entries are allocated one by one and never move; pointers to them stay valid until they
// are erased, or the table is cleared, assigned or destroyed.
// Not locked: the owner decides who may change a table and when.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace Talvek {

class HashUtility {
public:
    // The bucket index of a key: h = h * 127 + c modulo the bucket count for every byte c up
    // to the first zero byte, the byte taken as signed and the arithmetic unsigned 32-bit.
    template <class Key>
    static uint32_t RSHash(const Key& key, uint32_t bucketCount);

    // The smallest prime at least n, from a table of every prime up to 4099 and trial division
    // by it above that; n beyond 4099 squared is returned (made odd) untested. 0 and 1 give 2.
    static uint32_t GetNextHighestPrime(uint32_t n);

    static constexpr uint32_t LARGEST_TABLE_PRIME = 4099;

    // a == b for texts, without a library call for texts of up to 16 bytes: most keys are short,
    // and a mismatch is usually found in the last bytes (names and paths share their starts).
    static bool SameText(const std::string& a, const std::string& b) {
        const size_t n = a.size();
        if (n != b.size()) {
            return false;
        }
        const char* p = a.data();
        const char* q = b.data();
        if (n >= 8 && n <= 16) {
            return load_<uint64_t>(p + n - 8) == load_<uint64_t>(q + n - 8) && load_<uint64_t>(p) == load_<uint64_t>(q);
        }
        if (n >= 4 && n < 8) {
            return load_<uint32_t>(p + n - 4) == load_<uint32_t>(q + n - 4) && load_<uint32_t>(p) == load_<uint32_t>(q);
        }
        return std::memcmp(p, q, n) == 0;
    }

private:
    template <class T>
    static T load_(const char* bytes) {
        T value;
        std::memcpy(&value, bytes, sizeof(value));
        return value;
    }
};

template <>
inline uint32_t HashUtility::RSHash<std::string>(const std::string& key, uint32_t bucketCount) {
    // A division per byte would dominate every lookup. While a step cannot wrap (a byte below
    // 0x80, and (bucketCount - 1) * 127 + 127 within 32 bits) the reduction commutes with the
    // step, so the sum is kept in 64 bits, four bytes are folded in at a time, and it is
    // reduced only before it could overflow. A zero byte, a byte of 0x80 or more, or a bucket
    // count too large for that bound falls back to the step exactly as written.
    constexpr uint32_t NO_WRAP_LIMIT = 0xFFFFFFFFu / 127u;
    constexpr uint64_t P4 = 127ull * 127ull * 127ull * 127ull;
    constexpr uint64_t REDUCE_AT = uint64_t{1} << 35;  // h * 127^4 + 127^5 stays below 2^64
    const auto* bytes = reinterpret_cast<const uint8_t*>(key.data());
    const size_t size = key.size();
    uint64_t h = 0;
    size_t i = 0;
    if (bucketCount <= NO_WRAP_LIMIT) {
        for (; i + 4 <= size; i += 4) {
            uint32_t word;
            std::memcpy(&word, bytes + i, sizeof(word));
            // Every byte in 1..0x7F: no high bit set, and no zero byte.
            if ((word & 0x80808080u) != 0 || ((word - 0x01010101u) & ~word & 0x80808080u) != 0) {
                break;
            }
            if (h >= REDUCE_AT) {
                h %= bucketCount;
            }
            h = h * P4 + ((bytes[i] * 127ull + bytes[i + 1]) * 127ull + bytes[i + 2]) * 127ull + bytes[i + 3];
        }
        h %= bucketCount;
    }
    for (; i < size && bytes[i] != 0; ++i) {
        const auto c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
        h = (static_cast<uint32_t>(h) * 127u + c) % bucketCount;
    }
    return static_cast<uint32_t>(h);
}

template <class Key, class Value, uint32_t (*Hash)(const Key&, uint32_t) = &HashUtility::RSHash<Key>>
class HashTable {
public:
    // The links of an entry. The two sentinels of a bucket are links only: they hold no key
    // and no value, so a bucket costs two links whatever Key and Value are. A link is a
    // sentinel when it lies inside the table's bucket array.
    struct Link {
        Link* next = nullptr;
        Link* prev = nullptr;
    };

    struct Entry : Link {
        Entry(const Key& k, const Value& v) : key(k), value(v) {}
        Key key;
        Value value;
    };

    // Walks the entries in the table's order; End() is the last bucket's tail sentinel.
    class Iterator {
    public:
        Iterator() = default;

        // The entry; not to be used on End().
        Entry& operator*() const { return *static_cast<Entry*>(link_); }
        Entry* operator->() const { return static_cast<Entry*>(link_); }
        // The entry, or null at End().
        Entry* Get() const { return link_ == nullptr || sentinel_(link_) ? nullptr : static_cast<Entry*>(link_); }

        // Moves to the next entry, stepping over the sentinels between buckets.
        Iterator& operator++() {
            link_ = link_->next;
            while (sentinel_(link_) && link_->next != nullptr) {
                link_ = link_->next->next;
            }
            return *this;
        }

        bool operator==(const Iterator& other) const { return link_ == other.link_; }
        bool operator!=(const Iterator& other) const { return link_ != other.link_; }

    private:
        friend class HashTable;
        Iterator(Link* link, const HashTable* table)
            : link_(link),
              first_(reinterpret_cast<uintptr_t>(table->buckets_)),
              last_(reinterpret_cast<uintptr_t>(table->buckets_ + table->bucketCount_ - 1)) {}

        bool sentinel_(const Link* link) const {
            const auto address = reinterpret_cast<uintptr_t>(link);
            return address >= first_ && address <= last_ + sizeof(Link);
        }

        Link* link_ = nullptr;
        uintptr_t first_ = 0;  // the first and the last bucket's addresses
        uintptr_t last_ = 0;
    };

    static constexpr uint32_t NONE = 0xFFFFFFFFu;

    // A table of GetNextHighestPrime(n) buckets.
    explicit HashTable(uint32_t n) : bucketCount_(HashUtility::GetNextHighestPrime(n)) { createBuckets_(); }

    // The same bucket count and the source's entries, inserted in its iteration order.
    HashTable(const HashTable& other) : bucketCount_(other.bucketCount_) {
        createBuckets_();
        insertAll_(other);
    }

    HashTable& operator=(const HashTable& other) {
        if (this == &other) {
            return *this;
        }
        Clear();
        delete[] buckets_;
        bucketCount_ = other.bucketCount_;
        createBuckets_();
        insertAll_(other);
        return *this;
    }

    ~HashTable() {
        Clear();
        delete[] buckets_;
    }

    // The new entry, or null when the key is already present (the old value stays).
    Entry* Insert(const Key& key, const Value& value) {
        const uint32_t b = Hash(key, bucketCount_);
        Bucket& bucket = buckets_[b];
        if (findIn_(bucket, key) != nullptr) {
            return nullptr;
        }
        auto* entry = new Entry(key, value);
        entry->next = &bucket.tail;
        entry->prev = bucket.tail.prev;
        bucket.tail.prev->next = entry;
        bucket.tail.prev = entry;
        ++count_;
        if (b < lowest_) {
            lowest_ = b;
        }
        return entry;
    }

    // The entry with that key, or null.
    Entry* Find(const Key& key) const { return findIn_(buckets_[Hash(key, bucketCount_)], key); }

    // The iterator of the entry with that key, or End().
    Iterator FindIterator(const Key& key) const {
        Entry* entry = Find(key);
        return entry != nullptr ? Iterator(entry, this) : End();
    }

    // Removes and deletes the entry with that key; a missing key changes nothing.
    void Erase(const Key& key) {
        const uint32_t b = Hash(key, bucketCount_);
        Bucket& bucket = buckets_[b];
        Entry* entry = findIn_(bucket, key);
        if (entry == nullptr) {
            return;
        }
        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
        if (b == lowest_ && bucket.head.next == &bucket.tail && count_ > 1) {
            lowest_ = NONE;
            for (uint32_t i = b + 1; i < bucketCount_; ++i) {
                if (buckets_[i].head.next != &buckets_[i].tail) {
                    lowest_ = i;
                    break;
                }
            }
        }
        delete entry;
        if (--count_ == 0) {
            lowest_ = NONE;
        }
    }

    // Deletes every entry; the buckets stay.
    void Clear() {
        for (uint32_t i = 0; i < bucketCount_; ++i) {
            Bucket& bucket = buckets_[i];
            Link* link = bucket.head.next;
            while (link != &bucket.tail) {
                Link* next = link->next;
                delete static_cast<Entry*>(link);
                link = next;
            }
            bucket.head.next = &bucket.tail;
            bucket.tail.prev = &bucket.head;
        }
        count_ = 0;
        lowest_ = NONE;
    }

    // The first entry of the lowest used bucket, or End() when the table is empty.
    Iterator Begin() const { return count_ == 0 ? End() : Iterator(buckets_[lowest_].head.next, this); }
    Iterator End() const { return Iterator(&buckets_[bucketCount_ - 1].tail, this); }
    Iterator begin() const { return Begin(); }
    Iterator end() const { return End(); }

    uint32_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    uint32_t BucketCount() const { return bucketCount_; }
    // The index of the lowest bucket holding an entry, NONE when empty.
    uint32_t LowestBucket() const { return lowest_; }

private:
    struct Bucket {
        Link head;
        Link tail;
    };
    static_assert(sizeof(Bucket) == 2 * sizeof(Link) && offsetof(Bucket, tail) == sizeof(Link));

    void createBuckets_() {
        buckets_ = new Bucket[bucketCount_];
        for (uint32_t i = 0; i < bucketCount_; ++i) {
            Bucket& bucket = buckets_[i];
            bucket.head.next = &bucket.tail;
            bucket.tail.prev = &bucket.head;
            bucket.head.prev = i > 0 ? &buckets_[i - 1].tail : nullptr;
            bucket.tail.next = i + 1 < bucketCount_ ? &buckets_[i + 1].head : nullptr;
        }
        count_ = 0;
        lowest_ = NONE;
    }

    void insertAll_(const HashTable& other) {
        for (const Entry& entry : other) {
            Insert(entry.key, entry.value);
        }
    }

    static Entry* findIn_(const Bucket& bucket, const Key& key) {
        for (Link* link = bucket.head.next; link != &bucket.tail; link = link->next) {
            auto* entry = static_cast<Entry*>(link);
            if (sameKey_(entry->key, key)) {
                return entry;
            }
        }
        return nullptr;
    }

    static bool sameKey_(const Key& a, const Key& b) {
        if constexpr (std::is_same_v<Key, std::string>) {
            return HashUtility::SameText(a, b);
        } else {
            return a == b;
        }
    }

    Bucket* buckets_ = nullptr;
    uint32_t bucketCount_;
    uint32_t count_ = 0;
    uint32_t lowest_ = NONE;
};

}  // namespace Talvek
