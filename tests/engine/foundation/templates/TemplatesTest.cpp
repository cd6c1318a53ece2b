#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/foundation/templates/IntrusiveList.h"
#include "engine/foundation/templates/Observer.h"

namespace Talvek {
namespace {

// A node with a non-trivial member, so that a bytewise sentinel copy would be a fault.
struct Node {
    explicit Node(std::string name) : name_(std::move(name)) {}
    virtual ~Node() = default;
    std::string name_;
    Node* next_ = nullptr;
    Node* prev_ = nullptr;
};

using NodeList = IntrusiveList<Node, TALVEK_IL_OFFSET(Node, next_), TALVEK_IL_OFFSET(Node, prev_)>;

std::vector<std::string> names(const NodeList& list) {
    std::vector<std::string> result;
    for (Node* node : list) {
        result.push_back(node->name_);
    }
    return result;
}

TEST(IntrusiveListTest, RemovingOnlyNodeLeavesEmptyListAndClearLinks) {
    NodeList list;
    Node a("a");
    list.PushBack(&a);
    ASSERT_EQ(list.Size(), 1u);
    list.Remove(&a);
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(a.next_, nullptr);
    EXPECT_EQ(a.prev_, nullptr);
}

TEST(IntrusiveListTest, PopBackIsLastInFirstOutAndIterationIsInOrder) {
    NodeList list;
    Node a("a"), b("b"), c("c");
    list.PushBack(&a);
    list.PushBack(&b);
    list.PushBack(&c);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.PopBack(), &c);
    EXPECT_EQ(list.PopFront(), &a);
    EXPECT_EQ(names(list), (std::vector<std::string>{"b"}));
    EXPECT_EQ(list.PopBack(), &b);
    EXPECT_EQ(list.PopBack(), nullptr);
}

TEST(IntrusiveListTest, DestructorUnlinksNodesAndLeavesThemAlive) {
    Node a("a"), b("b"), c("c");
    {
        NodeList list;
        list.PushBack(&a);
        list.PushBack(&b);
        list.PushBack(&c);
    }
    for (Node* node : {&a, &b, &c}) {
        EXPECT_EQ(node->next_, nullptr);
        EXPECT_EQ(node->prev_, nullptr);
    }
    EXPECT_EQ(b.name_, "b");
}

struct Counter {
    int Add(int amount) { return total_ += amount; }
    void Bump(void*) { ++bumps_; }
    int total_ = 0;
    int bumps_ = 0;
};

TEST(DelegateExTest, BindsMembersComparesByBothWordsAndKnowsEmpty) {
    Counter first, second;
    auto add = DelegateEx<int, int>::FromMethod<Counter, &Counter::Add>(&first);
    EXPECT_EQ(add(3), 3);
    EXPECT_EQ(add(4), 7);
    EXPECT_EQ(add, (DelegateEx<int, int>::FromMethod<Counter, &Counter::Add>(&first)));
    EXPECT_NE(add, (DelegateEx<int, int>::FromMethod<Counter, &Counter::Add>(&second)));

    std::vector<DelegateEx<void*, void>> calls{
        DelegateEx<void*, void>(), DelegateEx<void*, void>::FromMethod<Counter, &Counter::Bump>(&first),
        DelegateEx<void*, void>::NoOp()};
    for (const auto& call : calls) {
        if (!call.Empty()) {
            call(nullptr);
        }
    }
    EXPECT_EQ(first.bumps_, 1);
    EXPECT_EQ((DelegateEx<float, int>::NoOp()(1.0f)), 0);
}

TEST(ObserverTest, ListenerAddedTwiceHearsTwiceAndIsRemovedWhole) {
    Observer<int> observer;
    int a = 0, b = 0;
    observer.AddListener(&a);
    observer.AddListener(&b);
    observer.AddListener(&a);
    EXPECT_EQ(observer.Listeners().size(), 3u);
    observer.RemoveListener(&a);
    ASSERT_EQ(observer.Listeners().size(), 1u);
    EXPECT_EQ(observer.Listeners().front(), &b);
}

}  // namespace
}  // namespace Talvek
