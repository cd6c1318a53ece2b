#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/resources/Model.h"
#include "engine/graphics/resources/ModelData.h"
#include "tests/engine/animation/ModelFixture.h"

namespace Talvek {
namespace {

using Talvek::Test::Still;

std::vector<char> namedModel() {
    std::vector<Talvek::Test::AnimationSpec> animations = {
        {"Run", 0, 10, 30, {Still({}), Still({}), Still({})}},
        {"Idle", 0, 10, 30, {Still({}), Still({}), Still({})}},
        {"Run", 0, 20, 30, {Still({}), Still({}), Still({})}},
    };
    auto bytes = Talvek::Test::MakeModelImage({{{-1, 0, 0}, {"Hip", "Hand", "Hand"}}}, animations);
    const float corners[6] = {1, -1, 5, -1, 1, 2};
    std::memcpy(bytes.data() + 80, corners, sizeof(corners));
    return bytes;
}

TEST(ModelTest, NameTablesFollowTheFile) {
    Model model(nullptr, nullptr);
    ASSERT_TRUE(Talvek::Test::LoadModelImage(model, namedModel()));
    EXPECT_EQ(model.BoneId("Hip", 0), 0u);
    EXPECT_EQ(model.BoneId("Hand", 0), 2u);   // a later bone of the same name wins
    EXPECT_EQ(model.BoneId("Tail", 0), Model::NoBone);
    EXPECT_EQ(model.BoneId("Hip", 1), Model::NoBone);
    const auto* runs = model.AnimationNames().Find("Run");
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(runs->value, (std::vector<unsigned>{0, 2}));
    const AABB box = model.BoundingBox();
    EXPECT_EQ(box.Min().x, -1.0f);
    EXPECT_EQ(box.Min().y, -1.0f);
    EXPECT_EQ(box.Min().z, 2.0f);
    EXPECT_EQ(box.Max().x, 1.0f);
    EXPECT_EQ(box.Max().y, 1.0f);
    EXPECT_EQ(box.Max().z, 5.0f);
}

TEST(ModelTest, SkinningStaysInsideTheBufferAndTheSkeleton) {
    // Three joints and a skin naming joints 1, 1 again and 7; the buffer holds two joints.
    const Matrix joints[3] = {Matrix::Translation(1, 0, 0), Matrix::Translation(0, 2, 0), Matrix::Translation(0, 0, 3)};
    std::vector<char> skinBytes(sizeof(SkinData) + 3 * sizeof(SkinEntryData));
    auto* skin = reinterpret_cast<SkinData*>(skinBytes.data());
    auto* entries = reinterpret_cast<SkinEntryData*>(skinBytes.data() + sizeof(SkinData));
    const uint32_t named[3] = {1, 1, 7};
    for (int i = 0; i < 3; ++i) {
        entries[i].joint = named[i];
        entries[i].bind = Matrix::Translation(0, 0, 10);
    }
    skin->entryCount = 3;
    skin->entries.Set(entries);

    std::vector<uint8_t> buffer(128 + 2 * 64 + 64, 0xAB);   // the last 64 bytes guard the end
    const Matrix world = Matrix::Translation(5, 0, 0);
    Model::WriteSkinning(buffer.data(), 256, Matrix(), world, joints, 3, skin);
    Matrix written[4];
    std::memcpy(static_cast<void*>(written), buffer.data(), 4 * sizeof(Matrix));
    EXPECT_EQ(written[0][0][3], 5.0f);                   // projection-view-world
    EXPECT_EQ(written[1][3][0], -5.0f);                  // transposed inverse of the world
    EXPECT_EQ(written[2][0][3], 1.0f);                   // joint 0 as the controller left it
    EXPECT_EQ(written[3][1][3], 2.0f);                   // joint 1 times the bind matrix, twice
    EXPECT_EQ(written[3][2][3], 20.0f);
    for (size_t i = 256; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], 0xAB) << "byte " << i;
    }
}

}  // namespace
}  // namespace Talvek
