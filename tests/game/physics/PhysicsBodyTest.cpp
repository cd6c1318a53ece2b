#include "game/physics/PhysicsBody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quillmoor::PhysicsBody;
using Talvek::Vector3;

namespace {

// Records each notification as "<tag><other body's mass>".
struct Recorder {
    std::vector<std::string> events;
};

template <char Tag>
void record(void* context, PhysicsBody*& other) {
    static_cast<Recorder*>(context)->events.push_back(Tag + std::to_string(int(other->mass_)));
}

PhysicsBody::ContactDelegate recorderDelegate(Recorder& recorder, void (*stub)(void*, PhysicsBody*&)) {
    return PhysicsBody::ContactDelegate(&recorder, stub);
}

}  // namespace

TEST(PhysicsBodyTest, ConstructionAndMoveToKeepThePreviousPlacement) {
    PhysicsBody body({1, 2, 3}, 0.25f, PhysicsBody::Enabled, 2.0f, 0.5f);
    EXPECT_EQ(body.previousPosition_.x, 1.0f);
    EXPECT_EQ(body.restitution_, 0.25f);
    EXPECT_EQ(body.mass_, 2.0f);
    EXPECT_EQ(body.friction_, 0.5f);
    EXPECT_TRUE(body.velocity_.IsZero() && body.displacement_.IsZero());
    body.MoveTo({4, 5, 6});
    body.MoveTo({7, 8, 9});
    EXPECT_EQ(body.previousPosition_.x, 4.0f);
    EXPECT_EQ(body.position_.z, 9.0f);
}

TEST(PhysicsBodyTest, DynamicByMassOrMovingStaticFlag) {
    EXPECT_FALSE(PhysicsBody({}, 0, PhysicsBody::Enabled, 0.0f, 0).IsDynamic());
    EXPECT_TRUE(PhysicsBody({}, 0, PhysicsBody::Enabled, 1.0f, 0).IsDynamic());
    EXPECT_TRUE(PhysicsBody({}, 0, PhysicsBody::MovingStaticBody, 0.0f, 0).IsDynamic());
}

TEST(PhysicsBodyTest, TouchedAndNearAreRecordedOnceAndContactsAreNotTouchedAgain) {
    PhysicsBody body({}, 0, PhysicsBody::Enabled, 1, 0);
    PhysicsBody other({}, 0, PhysicsBody::Enabled, 2, 0);
    body.AddTouched(&other);
    body.AddTouched(&other);
    body.AddNear(&other);
    body.AddNear(&other);
    EXPECT_EQ(body.touched_.size(), 1u);
    EXPECT_EQ(body.near_.size(), 1u);
    body.UpdateContacts();
    EXPECT_TRUE(body.touched_.empty() && body.near_.empty());
    body.AddTouched(&other);   // already a contact
    EXPECT_TRUE(body.touched_.empty());
}

TEST(PhysicsBodyTest, ContactsEnterAStepLateAndExitAfterAMiss) {
    PhysicsBody body({}, 0, PhysicsBody::Enabled, 1, 0);
    PhysicsBody a({}, 0, PhysicsBody::Enabled, 2, 0);
    PhysicsBody b({}, 0, PhysicsBody::Enabled, 3, 0);
    Recorder recorder;
    body.enterDelegates_.push_back(PhysicsBody::ContactDelegate());   // empty: skipped
    body.enterDelegates_.push_back(recorderDelegate(recorder, &record<'+'>));
    body.exitDelegates_.push_back(recorderDelegate(recorder, &record<'-'>));

    // Step 1: a is hit; b is hit in one iteration and missed in the next.
    body.AddTouched(&a);
    body.AddTouched(&b);
    body.AddNear(&b);
    EXPECT_TRUE(recorder.events.empty());
    body.UpdateContacts();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"+2", "+3"}));
    EXPECT_EQ(body.contacts_, (std::vector<PhysicsBody*>{&a, &b}));

    // Step 2: a is hit again (no new notification) and then missed: the existing contact
    // ends, since AddTouched ignored it; b is not tested at all and stays.
    body.AddTouched(&a);
    body.AddNear(&a);
    body.UpdateContacts();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"+2", "+3", "-2"}));
    EXPECT_EQ(body.contacts_, (std::vector<PhysicsBody*>{&b}));
}
