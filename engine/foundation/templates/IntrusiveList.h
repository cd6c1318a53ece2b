// A doubly linked list whose two links (next, prev: T*) live inside the listed objects.
// Allocates nothing and never owns its nodes. The sentinels are link-only storage of
// sizeof(T) bytes: they are never constructed as T, only their two link words are used,
// so a T with non-trivial members is never copied bytewise.
// Not locked: the owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Talvek {

// The byte offset of a link member in T, for IntrusiveList's template arguments
// (also for classes that are not standard layout, where offsetof is conditionally supported).
#define TALVEK_IL_OFFSET(T, member)                                       \
    ([]() constexpr {                                                     \
        _Pragma("GCC diagnostic push")                                    \
        _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")          \
        return offsetof(T, member);                                       \
        _Pragma("GCC diagnostic pop")                                     \
    }())

// Reads and writes the T* link at a fixed byte offset inside a T.
template <class T, std::size_t Offset>
struct ILAccessorFunctor {
    static T* Get(const T* node) {
        T* link;
        std::memcpy(&link, reinterpret_cast<const unsigned char*>(node) + Offset, sizeof(link));
        return link;
    }
    static void Set(T* node, T* link) {
        std::memcpy(reinterpret_cast<unsigned char*>(node) + Offset, &link, sizeof(link));
    }
};

template <class T, class NextAccessor, class PrevAccessor>
class IntrusiveListBase {
public:
    // Walks the nodes from the front; the end iterator is the back sentinel.
    class ConstIterator {
    public:
        ConstIterator(T* node, const IntrusiveListBase* list) : node_(node), list_(list) {}
        T* operator*() const { return node_; }
        T* operator->() const { return node_; }
        ConstIterator& operator++() {
            node_ = NextAccessor::Get(node_);
            return *this;
        }
        bool operator==(const ConstIterator& other) const { return node_ == other.node_; }
        bool operator!=(const ConstIterator& other) const { return node_ != other.node_; }

    private:
        T* node_;
        const IntrusiveListBase* list_;
    };

    IntrusiveListBase() {
        std::memset(head_, 0, sizeof(head_));
        std::memset(tail_, 0, sizeof(tail_));
        NextAccessor::Set(head(), tail());
        PrevAccessor::Set(tail(), head());
    }
    IntrusiveListBase(const IntrusiveListBase&) = delete;
    IntrusiveListBase& operator=(const IntrusiveListBase&) = delete;

    // Unlinks every node (their links become null); the nodes stay alive.
    virtual ~IntrusiveListBase() { Clear(); }

    // Links a node (whose links are null) at the back.
    void PushBack(T* node) {
        T* last = PrevAccessor::Get(tail());
        NextAccessor::Set(last, node);
        PrevAccessor::Set(node, last);
        NextAccessor::Set(node, tail());
        PrevAccessor::Set(tail(), node);
        ++count_;
    }

    // Links a node (whose links are null) at the front.
    void PushFront(T* node) {
        T* first = NextAccessor::Get(head());
        PrevAccessor::Set(first, node);
        NextAccessor::Set(node, first);
        PrevAccessor::Set(node, head());
        NextAccessor::Set(head(), node);
        ++count_;
    }

    // Unlinks a node of this list and clears its links.
    void Remove(T* node) {
        T* next = NextAccessor::Get(node);
        T* prev = PrevAccessor::Get(node);
        NextAccessor::Set(prev, next);
        PrevAccessor::Set(next, prev);
        NextAccessor::Set(node, nullptr);
        PrevAccessor::Set(node, nullptr);
        --count_;
    }

    // Unlinks and returns the last node, or null when the list is empty.
    T* PopBack() {
        if (count_ == 0) {
            return nullptr;
        }
        T* node = PrevAccessor::Get(tail());
        Remove(node);
        return node;
    }

    // Unlinks and returns the first node, or null when the list is empty.
    T* PopFront() {
        if (count_ == 0) {
            return nullptr;
        }
        T* node = NextAccessor::Get(head());
        Remove(node);
        return node;
    }

    // The first and last nodes, or null when the list is empty.
    T* Front() const { return count_ == 0 ? nullptr : NextAccessor::Get(head()); }
    T* Back() const { return count_ == 0 ? nullptr : PrevAccessor::Get(tail()); }

    uint32_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }

    // Unlinks every node, clearing their links; nodes are not deleted.
    void Clear() {
        T* node = NextAccessor::Get(head());
        while (node != tail()) {
            T* next = NextAccessor::Get(node);
            NextAccessor::Set(node, nullptr);
            PrevAccessor::Set(node, nullptr);
            node = next;
        }
        NextAccessor::Set(head(), tail());
        PrevAccessor::Set(tail(), head());
        count_ = 0;
    }

    ConstIterator Begin() const { return ConstIterator(NextAccessor::Get(head()), this); }
    ConstIterator End() const { return ConstIterator(tail(), this); }
    ConstIterator begin() const { return Begin(); }
    ConstIterator end() const { return End(); }

private:
    T* head() const { return reinterpret_cast<T*>(const_cast<unsigned char*>(head_)); }
    T* tail() const { return reinterpret_cast<T*>(const_cast<unsigned char*>(tail_)); }

    alignas(T) unsigned char head_[sizeof(T)];
    alignas(T) unsigned char tail_[sizeof(T)];
    uint32_t count_ = 0;
};

template <class T, std::size_t NextOffset, std::size_t PrevOffset>
class IntrusiveList
    : public IntrusiveListBase<T, ILAccessorFunctor<T, NextOffset>, ILAccessorFunctor<T, PrevOffset>> {};

}  // namespace Talvek
