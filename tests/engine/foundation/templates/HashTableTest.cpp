#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/templates/HashTable.h"

namespace Talvek {
namespace {

using Table = HashTable<std::string, int>;

std::vector<std::string> keysInOrder(const Table& table) {
    std::vector<std::string> keys;
    for (const Table::Entry& entry : table) {
        keys.push_back(entry.key);
    }
    return keys;
}

TEST(HashUtilityTest, NextHighestPrime) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 2},       {1, 2},         {2, 2},         {3, 3},         {4, 5},
        {100, 101},   {300, 307},     {4093, 4093},   {4096, 4099},   {4099, 4099},
        {4100, 4111}, {10000, 10007}, {4489, 4493},   {16801801, 16801819},
        {16801802, 16801803},  // made odd and returned untested
    };
    for (const auto& [n, prime] : cases) {
        EXPECT_EQ(HashUtility::GetNextHighestPrime(n), prime) << "n = " << n;
    }
}

TEST(HashUtilityTest, RSHashFollowsSignedBytesAndStopsAtZero) {
    EXPECT_EQ(HashUtility::RSHash<std::string>("", 11), 0u);
    EXPECT_EQ(HashUtility::RSHash<std::string>("a", 11), 9u);
    EXPECT_EQ(HashUtility::RSHash<std::string>("ab", 11), (9u * 127u + 98u) % 11u);
    // A byte of 0x80 or more counts as its value minus 256, wrapping modulo 2^32.
    EXPECT_EQ(HashUtility::RSHash<std::string>("\xff", 101), 0xFFFFFFFFu % 101u);
    EXPECT_EQ(HashUtility::RSHash<std::string>(std::string("ab\0cd", 5), 11),
              HashUtility::RSHash<std::string>("ab", 11));

    // Keys of every length up to 100 with plain, high and zero bytes, against the step as
    // written, for small, large and very large bucket counts.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFFu;
    };
    for (uint32_t buckets : {1u, 2u, 11u, 10007u, 16801819u, 33818640u, 33818641u, 4294967291u}) {
        for (size_t length = 0; length <= 100; ++length) {
            std::string key(length, 'a');
            for (char& c : key) {
                const uint32_t r = next();
                c = static_cast<char>(r % 50 == 0 ? 0x80 + r % 128 : r % 97 == 0 ? 0 : 1 + r % 127);
            }
            uint32_t h = 0;
            for (char c : key) {
                if (c == 0) {
                    break;
                }
                h = (h * 127u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)))) % buckets;
            }
            EXPECT_EQ(HashUtility::RSHash<std::string>(key, buckets), h) << "length " << length << " in " << buckets;
        }
    }
}

TEST(HashUtilityTest, SameTextSeesADifferenceInAnyByte) {
    for (size_t n = 0; n <= 24; ++n) {
        const std::string text(n, 'x');
        EXPECT_TRUE(HashUtility::SameText(text, std::string(n, 'x'))) << n;
        EXPECT_FALSE(HashUtility::SameText(text, std::string(n + 1, 'x'))) << n;
        for (size_t at = 0; at < n; ++at) {
            std::string other = text;
            other[at] = 'y';
            EXPECT_FALSE(HashUtility::SameText(text, other)) << n << " at " << at;
        }
    }
}

TEST(HashTableTest, InsertOfPresentKeyKeepsOldValue) {
    Table table(10);
    EXPECT_EQ(table.BucketCount(), 11u);
    Table::Entry* first = table.Insert("Width", 640);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(table.Insert("Width", 800), nullptr);
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.Find("Width"), first);
    EXPECT_EQ(first->value, 640);
    EXPECT_EQ(table.Find("Height"), nullptr);
    EXPECT_EQ(table.FindIterator("Height"), table.End());
    EXPECT_EQ(table.FindIterator("Width").Get(), first);
}

TEST(HashTableTest, EraseMovesLowestBucketUpAndEmptiesTable) {
    // With 11 buckets: "h" hashes to 5, "e" to 2, "c" to 0.
    Table table(11);
    table.Insert("h", 1);
    table.Insert("e", 2);
    EXPECT_EQ(table.LowestBucket(), 2u);

    table.Erase("absent");
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_EQ(table.LowestBucket(), 2u);

    table.Erase("e");
    EXPECT_EQ(table.LowestBucket(), 5u);
    EXPECT_EQ(keysInOrder(table), (std::vector<std::string>{"h"}));
    table.Erase("h");
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.LowestBucket(), Table::NONE);
    EXPECT_EQ(table.Begin(), table.End());

    // Erasing one of two keys of the lowest bucket keeps it lowest.
    table.Insert("a", 1);  // bucket 9
    table.Insert("l", 2);  // bucket 9
    table.Insert("c", 3);  // bucket 0
    table.Erase("c");
    EXPECT_EQ(table.LowestBucket(), 9u);
    table.Erase("a");
    EXPECT_EQ(table.LowestBucket(), 9u);
    EXPECT_EQ(keysInOrder(table), (std::vector<std::string>{"l"}));
}

TEST(HashTableTest, IterationIsBucketOrderThenInsertionOrder) {
    Table table(100);
    ASSERT_EQ(table.BucketCount(), 101u);
    std::vector<std::pair<uint32_t, size_t>> expected;  // bucket, insertion index
    std::vector<std::string> inserted;
    for (int i = 0; i < 500; ++i) {
        std::string key = "entity" + std::to_string(i * 7919 % 1000);
        if (table.Insert(key, i) != nullptr) {
            expected.emplace_back(HashUtility::RSHash(key, 101), inserted.size());
            inserted.push_back(key);
        }
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> want;
    for (const auto& [bucket, index] : expected) {
        want.push_back(inserted[index]);
    }
    EXPECT_EQ(keysInOrder(table), want);

    // Two keys of one bucket come out in insertion order, whatever their spelling.
    Table small(11);
    small.Insert("l", 1);
    small.Insert("c", 2);
    small.Insert("a", 3);
    small.Insert("e", 4);
    EXPECT_EQ(keysInOrder(small), (std::vector<std::string>{"c", "e", "l", "a"}));
}

TEST(HashTableTest, CopyAndAssignmentKeepEntriesAndOrder) {
    Table source(11);
    for (const char* key : {"l", "c", "a", "e", "Width"}) {
        source.Insert(key, static_cast<int>(std::string(key).size()) * 10);
    }
    Table copy(source);
    EXPECT_EQ(copy.Size(), source.Size());
    EXPECT_EQ(keysInOrder(copy), keysInOrder(source));
    ASSERT_NE(copy.Find("Width"), nullptr);
    EXPECT_NE(copy.Find("Width"), source.Find("Width"));
    EXPECT_EQ(copy.Find("Width")->value, 50);

    Table assigned(1000);
    assigned.Insert("stale", 1);
    assigned = source;
    EXPECT_EQ(assigned.BucketCount(), 11u);
    EXPECT_EQ(assigned.Find("stale"), nullptr);
    EXPECT_EQ(keysInOrder(assigned), keysInOrder(source));

    const Table& self = assigned;
    assigned = self;
    EXPECT_EQ(keysInOrder(assigned), keysInOrder(source));

    source.Clear();
    EXPECT_EQ(source.Begin(), source.End());
    EXPECT_EQ(copy.Size(), 5u);
}

}  // namespace
}  // namespace Talvek
