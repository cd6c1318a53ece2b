#include "engine/graphics/device/PerSystemShare.h"

#include <gtest/gtest.h>

namespace Talvek {
namespace {

struct Set {
    int serial = 0;
};

TEST(PerSystemShareTest, EachSystemHasASetOfItsOwnMadeByItsFirstUserAndFreedByItsLast) {
    // Never dereferenced: the share only tells systems apart.
    int first = 0, second = 0;
    auto* a = reinterpret_cast<GraphicsSystem*>(&first);
    auto* b = reinterpret_cast<GraphicsSystem*>(&second);
    int made = 0, freed = 0;
    auto make = [&made](GraphicsSystem*, Set& set) { set.serial = ++made; };
    auto free = [&freed](GraphicsSystem*, Set&) { ++freed; };

    PerSystemShare<Set> share;
    Set& ofA = share.Acquire(a, make);
    EXPECT_EQ(&share.Acquire(a, make), &ofA);
    Set& ofB = share.Acquire(b, make);
    EXPECT_NE(&ofB, &ofA);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(share.Users(a), 2u);
    EXPECT_EQ(share.Users(b), 1u);

    share.Release(a, free);
    EXPECT_EQ(freed, 0);
    share.Release(a, free);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(share.Find(a), nullptr);
    EXPECT_EQ(share.Find(b), &ofB);   // the other system's set stays where it was
    EXPECT_EQ(ofB.serial, 2);

    share.Release(b, free);
    share.Release(b, free);   // a system without users is ignored
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(share.Acquire(a, make).serial, 3);   // made again for a new first user
    share.Release(a, free);
}

}  // namespace
}  // namespace Talvek
