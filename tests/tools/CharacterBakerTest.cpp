/*
 * Bakes small character sources through BakeCharacter and checks the resulting model, or the key
 * named in the log when the source is refused. bake() writes the YAML to a temporary file, bakes
 * it and loads the bytes into image_, and model() then reads that image. The first test follows
 * one vertex through bind and clip to prove that mesh, skeleton and animation agree with each
 * other. The second runs through a table of faulty sources.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/resources/ModelData.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/CharacterBaker.h"

namespace Talvek::Bake {
namespace {

namespace fs = std::filesystem;

// A hip bone at 1 with a leg hanging from it to the floor, and a torso box on the hips.
const char* const Figure = R"(Character:
  Name: Figure
  Material: Materials/Skinned.mat.bin
  Bones:
    - {Name: Root}
    - {Name: Hips, Parent: Root, Position: [0, 1, 0]}
    - {Name: Leg, Parent: Hips, Position: [0.2, 0, 0]}
  Parts:
    - {Bone: Hips, Shape: Box, Size: [0.4, 0.4, 0.2], Centre: [0, 0.2, 0]}
    - {Bone: Leg, Shape: Capsule, Radius: 0.1, From: [0, 0, 0], To: [0, -1, 0], Segments: 6}
  Clips:
    - Name: Kick
      Frames: 11
      FPS: 20
      Tracks:
        - {Bone: Leg, Keys: [0, 10], Rotations: [0, 0, 0, 0, 0, 90], Offsets: [0, 0, 0, 0, 0.5, 0]}
)";

// Holds the bytes and the loaded image as members, so that references taken from model() last
// until the next bake() or the end of the test.
class CharacterBakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("talvek-character-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Bakes and loads the source through the engine's fix-up; false with the log in errors_.
    bool bake(const std::string& yaml) {
        path_ = (folder_ / "figure.chr.yml").string();
        std::ofstream(path_) << yaml;
        ::testing::internal::CaptureStderr();
        BakeSource source;
        ImageWriter writer;
        // BakeCharacter runs only if the source opened. The capture has to end on either outcome,
        // so the result is tested after the log is fetched.
        const bool baked = source.Open(path_) && BakeCharacter(source, writer);
        errors_ = ::testing::internal::GetCapturedStderr();
        if (!baked) {
            return false;
        }
        bytes_ = writer.Bytes();
        // Points into bytes_ rather than a local, so the buffer outlives this call.
        DataLocation location(bytes_.data(), static_cast<unsigned>(bytes_.size()), "baked", false);
        return image_.Load(location) && ModelData::Fixup(image_);
    }
    // Valid only after bake() has returned true, since image_ holds no fixed-up model before that.
    const ModelData& model() const { return *reinterpret_cast<const ModelData*>(image_.Data()); }

    fs::path folder_;
    std::string path_, errors_;
    std::vector<char> bytes_;
    BakedImage image_;
};

TEST_F(CharacterBakerTest, PartsSitOnTheirBonesAndAClipPosesThemThroughTheBind) {
    ASSERT_TRUE(bake(Figure)) << errors_;
    const ModelData& m = model();
    ASSERT_EQ(m.meshCount, 1u);
    ASSERT_EQ(m.skeletonCount, 1u);
    ASSERT_EQ(m.animationCount, 1u);
    // The leg bone is at height 1 and its capsule runs to -1 below it, ending at 0. The radius is
    // not added beyond To, or the corner would be at -0.1.
    EXPECT_NEAR(m.corner1.y, 0.0f, 1e-5f);   // the leg reaches the floor
    // Hips at 1, box centre 0.2 above them and half of its 0.4 height: 1.4.
    EXPECT_NEAR(m.corner2.y, 1.4f, 1e-5f);   // the top of the torso
    const SkeletonData& skeleton = m.skeletons.Get()[0];
    ASSERT_EQ(skeleton.boneCount, 3u);
    EXPECT_STREQ(skeleton.bones.Get()[2].name, "Leg");
    EXPECT_EQ(skeleton.bones.Get()[2].parent, 1);

    const MeshData& mesh = m.meshes.Get()[0];
    ASSERT_TRUE(mesh.IsSkinned());
    ASSERT_EQ(mesh.skin->entryCount, 3u);
    // Parts are merged into one mesh in source order, so the box's 24 vertices come first and the
    // capsule's follow.
    const uint32_t boxVertices = 24;
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
        // Looks at the first of the four joints of a vertex. With its weight at 1, a vertex moves
        // rigidly with the bone of its part: 1 is Hips, 2 is Leg.
        ASSERT_EQ(mesh.jointIndices.Get()[v * 4], v < boxVertices ? 1u : 2u) << v;
        ASSERT_FLOAT_EQ(mesh.jointWeights.Get()[v].x, 1.0f);
    }
    for (uint32_t i = 0; i < mesh.indexCount; ++i) {
        // Merging means the capsule's indices have to be shifted by the vertices before them; the
        // upper limit holds for the mesh as a whole.
        ASSERT_LT(mesh.indices.Get()[i], mesh.vertexCount);
    }

    // The leg's lowest vertex, posed by the last key: hips, then the leg turned a quarter
    // about z and lifted, then the bind that takes the rest vertex into the leg's frame.
    const AnimationData& kick = m.animations.Get()[0];
    EXPECT_STREQ(kick.name, "Kick");
    EXPECT_EQ(kick.frameCount, 11u);
    EXPECT_EQ(kick.fps, 20u);
    // Three tracks for three bones, although the clip names just Leg.
    ASSERT_EQ(kick.trackCount, 3u);
    const TrackData& hips = kick.tracks.Get()[1];
    ASSERT_EQ(hips.keyCount, 1u);   // no track: the rest pose
    EXPECT_FLOAT_EQ(hips.translations.Get()[0].y, 1.0f);
    const TrackData& leg = kick.tracks.Get()[2];
    ASSERT_EQ(leg.keyCount, 2u);
    EXPECT_EQ(leg.frames.Get()[1], 10u);
    // Root is left out because it rests at the origin. The leg's second key holds its rest
    // position plus the offset, (0.2, 0.5, 0).
    const Matrix legPose = Matrix::Translation(hips.translations.Get()[0]) *
                           Matrix::Translation(leg.translations.Get()[1]) *
                           Matrix::RotationQuaternion(leg.rotations.Get()[1]);
    const Vector3* positions = mesh.positions.Get();
    // Searches the capsule's vertices alone, but subtracts the start of the whole array, so foot
    // indexes the full mesh.
    const auto foot = static_cast<uint32_t>(
        std::min_element(positions + boxVertices, positions + mesh.vertexCount,
                         [](const Vector3& a, const Vector3& b) { return a.y < b.y; }) - positions);
    // The foot rests at (0.2, 0, 0). The bind makes it (0, -1, 0), the quarter turn lays it along
    // x, and the translations bring it to 1 either side of 0.2 at height 1 + 0.5.
    Vector3 posed = positions[foot];
    (legPose * mesh.skin->entries.Get()[2].bind).Transform(posed);
    EXPECT_NEAR(std::abs(posed.x - 0.2f), 1.0f, 1e-4f);   // swung out sideways by the leg's length
    EXPECT_NEAR(posed.y, 1.5f, 1e-4f);                    // at the lifted hip's height
}

TEST_F(CharacterBakerTest, BadSourcesNameTheKey) {
    // Ends inside the bone list, so a case can append a third bone, Bones[2], before adding its
    // parts.
    const std::string head = "Character:\n  Material: m\n  Bones:\n    - {Name: A}\n    - {Name: B, Parent: A}\n";
    const std::string box = "  Parts:\n    - {Bone: A, Shape: Box}\n";
    struct Case {
        std::string yaml;
        const char* key;
    };
    // Some cases sit right at a limit: five frames end at frame 4, so key 5 is refused; two keys
    // need six rotation values, not three; and a capsule 0.5 long cannot hold two caps of radius
    // 0.5.
    const Case cases[] = {
        {"Character:\n  Material: m\n  Bones:\n    - {Name: A, Parent: B}\n" + box, "Bones[0].Parent"},
        {head + "    - {Name: C}\n" + box, "Bones[2].Parent"},
        {head + "    - {Name: A, Parent: B}\n" + box, "Bones[2].Name"},
        {head + "    - {Name: C, Parent: D}\n" + box, "Bones[2].Parent"},
        {head + "  Parts: []\n", "Parts"},
        {head + "  Parts:\n    - {Bone: Z, Shape: Box}\n", "Parts[0].Bone"},
        {head + "  Parts:\n    - {Bone: A, Shape: Cone}\n", "Parts[0].Shape"},
        {head + "  Parts:\n    - {Bone: A, Shape: Capsule, Radius: 0.5, To: [0, 0.5, 0]}\n", "Parts[0]"},
        {head + box + "  Clips:\n    - {Name: C, Frames: 5, Tracks: [{Bone: B, Keys: [0, 5], Rotations: [0, 0, 0, 0, 0, 0]}]}\n",
         "Clips[0].Tracks[0].Keys[1]"},
        {head + box + "  Clips:\n    - {Name: C, Frames: 5, Tracks: [{Bone: B, Keys: [2, 1], Rotations: [0, 0, 0, 0, 0, 0]}]}\n",
         "Clips[0].Tracks[0].Keys[1]"},
        {head + box + "  Clips:\n    - {Name: C, Frames: 5, Tracks: [{Bone: B, Keys: [0, 1], Rotations: [0, 0, 0]}]}\n",
         "Clips[0].Tracks[0].Rotations"},
        {head + box + "  Clips:\n    - {Name: C, Frames: 5, Tracks: [{Bone: B, Keys: [0], Rotations: [0, 0, 0]}, "
                      "{Bone: B, Keys: [1], Rotations: [0, 0, 0]}]}\n",
         "Clips[0].Tracks[1].Bone"},
        {head + box + "  Clips:\n    - {Name: C, Frames: 2}\n    - {Name: C, Frames: 2}\n", "Clips[1].Name"},
        {head + box + "  Clips:\n    - {Name: C}\n", "Clips[0].Frames"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(bake(c.yaml)) << c.key;
        // The colon after the key makes the match exact, so an error on Parts[0] does not pass for
        // one on Parts.
        EXPECT_NE(errors_.find(path_ + ": " + c.key + ":"), std::string::npos) << c.key << "\n" << errors_;
    }
}

}  // namespace
}  // namespace Talvek::Bake
