#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "tests/engine/foundation/data/BakedShelf.h"

namespace Talvek {
namespace {

using Talvek::Test::Item;
using Talvek::Test::loadShelf;
using Talvek::Test::makeShelfImage;
using Talvek::Test::put;
using Talvek::Test::Shelf;

BakedImage imageOf(const std::vector<char>& bytes, const char* name = "Shelf.bin") {
    std::vector<char> copy = bytes;
    DataLocation location(copy.data(), static_cast<unsigned>(copy.size()), name, false);
    BakedImage image;
    EXPECT_TRUE(image.Load(location));
    return image;
}

TEST(BakeHelperTest, FixupResolvesEveryRunAndTeardownRestoresTheFileBytes) {
    const std::vector<char> file = makeShelfImage({{7, 8, 9}, {}, {42}});
    BakedImage image = imageOf(file);
    ASSERT_TRUE(loadShelf(image));

    Shelf* shelf = image.Record<Shelf>(0);
    Item* first = shelf->Items()[0];
    EXPECT_EQ(first->valueCount, 3u);
    EXPECT_EQ(first->values[2], 9u);
    EXPECT_EQ(shelf->Items()[2]->values[0], 42u);
    EXPECT_EQ(image.Target(first->values, 3, "values"), first->values.Get());

    // A copy of the whole fixed-up image keeps its pointers inside the copy.
    std::vector<char> copy(image.Data(), image.Data() + image.Size());
    auto* copied = reinterpret_cast<Shelf*>(copy.data());
    EXPECT_EQ(copied->Items()[0]->values[1], 8u);
    EXPECT_EQ(reinterpret_cast<char*>(copied->Items()[0].Get()), copy.data() + 20);

    // Children first: a parent's run must still resolve while its children are torn down.
    for (uint32_t i = 0; i < shelf->itemCount; ++i) {
        ASSERT_TRUE(BakeHelper::PointerTeardown(image, &shelf->Items()[i]->values, 1));
    }
    ASSERT_TRUE(BakeHelper::PointerTeardown(image, shelf->Items(), shelf->itemCount));
    EXPECT_EQ(std::vector<char>(image.Data(), image.Data() + image.Size()), file);
}

TEST(BakeHelperTest, OffsetsBecomeAddressesFromTheImageStartAndZeroIsNotNull) {
    BakedImage image;
    image.Allocate(64, "Run.bin");
    auto* run = reinterpret_cast<BakedPtr<uint32_t>*>(image.Data() + 8);
    for (uint32_t i = 0; i < 7; ++i) {
        const uint32_t offset = 4 * i;
        std::memcpy(image.Data() + 8 + 4 * i, &offset, 4);
    }
    ASSERT_TRUE(BakeHelper::PointerFixup(image, run, 7));
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(reinterpret_cast<char*>(run[i].Get()), image.Data() + 4 * i);
    }
    EXPECT_NE(run[0].Get(), nullptr);

    const std::vector<char> before(image.Data(), image.Data() + image.Size());
    EXPECT_TRUE(BakeHelper::PointerFixup(image, run, 0));
    EXPECT_TRUE(BakeHelper::PointerTeardown(image, run, 0));
    EXPECT_EQ(std::vector<char>(image.Data(), image.Data() + image.Size()), before);

    // A builder sets real targets, then tears down to file offsets.
    run[6].Set(reinterpret_cast<uint32_t*>(image.Data() + 60));
    ASSERT_TRUE(BakeHelper::PointerTeardown(image, run, 7));
    uint32_t offset = 0;
    std::memcpy(&offset, image.Data() + 8 + 24, 4);
    EXPECT_EQ(offset, 60u);
}

struct BadImage {
    const char* fault;
    std::vector<char> bytes;
};

TEST(BakeHelperTest, DamagedImagesFailBeforeAnyPointerIsWritten) {
    const std::vector<char> good = makeShelfImage({{1, 2}, {3}});
    auto with = [&](size_t at, uint32_t value) {
        std::vector<char> bytes = good;
        put(bytes, at, value);
        return bytes;
    };
    const uint32_t size = static_cast<uint32_t>(good.size());
    const BadImage cases[] = {
        {"header cut short", std::vector<char>(good.begin(), good.begin() + 6)},
        {"item run cut short", std::vector<char>(good.begin(), good.begin() + 12)},
        {"values cut short", std::vector<char>(good.begin(), good.end() - 2)},
        {"item count too large", with(4, 1000)},
        {"item count beyond the image", with(4, 60)},
        {"item offset past the end", with(8, size + 4)},
        {"item offset at the end", with(8, size)},
        {"item offset far out", with(8, 0xFFFFFFF0u)},
        {"item offset misaligned", with(8, 17)},
        {"value count past the end", with(16, 100)},
        {"item pointer count wrong", with(20, 2)},
        {"item pointer count zero", with(20, 0)},
        {"two items share one record", with(12, 16)},
        {"values offset past the end", with(24, size + 8)},
    };
    for (const BadImage& bad : cases) {
        SCOPED_TRACE(bad.fault);
        BakedImage image = imageOf(bad.bytes);
        EXPECT_FALSE(loadShelf(image));
    }

    // The first run is refused whole: not one of its fields was changed.
    BakedImage image = imageOf(with(12, size + 100));
    const std::vector<char> before(image.Data(), image.Data() + image.Size());
    EXPECT_FALSE(loadShelf(image));
    EXPECT_EQ(std::vector<char>(image.Data(), image.Data() + image.Size()), before);

    EXPECT_FALSE(BakedImage().Load(DataLocation()));
    EXPECT_EQ(BakedImage().Record<Shelf>(0), nullptr);
    uint32_t outside[2] = {0, 0};
    EXPECT_FALSE(BakeHelper::PointerFixup(image, outside, 2));
    EXPECT_FALSE(BakeHelper::PointerTeardown(image, outside, 2));
}

TEST(BakeHelperTest, CopyStringTruncatesTerminatesAndLeavesTheRestOfTheField) {
    const std::string text = "abcdefghij";
    char small[8];
    std::memset(small, '#', sizeof(small));
    BakeHelper::CopyString(small, text, sizeof(small));
    EXPECT_EQ(std::string(small, 8), std::string("abcdefg\0", 8));

    char large[16];
    std::memset(large, '#', sizeof(large));
    BakeHelper::CopyString(large, text, sizeof(large));
    EXPECT_EQ(std::string(large, 16), std::string("abcdefghij\0#####", 16));

    char embedded[8];
    std::memset(embedded, '#', sizeof(embedded));
    BakeHelper::CopyString(embedded, std::string("ab\0cd", 5), sizeof(embedded));
    EXPECT_EQ(std::string(embedded, 4), std::string("ab\0#", 4));

    char one = '#';
    BakeHelper::CopyString(&one, text, 1);
    EXPECT_EQ(one, '\0');
    BakeHelper::CopyString(&one, text, 0);  // no room at all: nothing written
}

}  // namespace
}  // namespace Talvek
