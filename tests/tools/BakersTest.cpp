/*
 * Feeds short YAML sources to the shader, material, model, texture and icon bakers and checks the
 * bytes that come back, then checks data files that the build has already baked. In the fixture
 * tests, bake() writes the text to a temporary file, runs the baker picked by Kind and returns its
 * bytes. Tests read those bytes at fixed offsets through word(), or pass them to load(), which
 * applies the engine's fix-up so that the records can be followed as structs. path_ and errors_
 * describe the latest bake() call and are overwritten by the next. The BakedDataTest cases use no
 * fixture and read the data directory, so the build's bakes have to run before them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/resources/MaterialData.h"
#include "engine/graphics/resources/ModelData.h"
#include "engine/graphics/resources/ShaderProgramData.h"
#include "tests/support/DesktopView.h"
#include "tests/support/TestPaths.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/MaterialBaker.h"
#include "tools/bakers/ModelBaker.h"
#include "tools/bakers/ShaderBaker.h"
#include "tools/bakers/TextureBaker.h"

namespace Talvek::Bake {
namespace {

namespace fs = std::filesystem;

// Selects the baker and also where its output lands: Shader, Material and Model write into an
// ImageWriter, while Texture and Icon fill a plain byte vector.
enum class Kind { Shader, Material, Model, Texture, Icon };

// Gives each test a scratch folder and removes it afterwards, so no test sees another's source
// file.
class BakersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders; within one process the tests run one after another, so they can share the name.
        folder_ = fs::temp_directory_path() / ("talvek-bakers-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Bakes YAML text; the bytes, or empty with the log in errors_ when the baker refused it.
    std::vector<char> bake(Kind kind, const std::string& yaml) {
        // One file name serves each call: opening the stream truncates the previous source. The
        // stream is a temporary, so it is flushed and closed at the end of the next statement,
        // before Open reads the file.
        const fs::path path = folder_ / "source.yml";
        std::ofstream(path) << yaml;
        path_ = path.string();
        ::testing::internal::CaptureStderr();
        // Standard error is being captured from here to GetCapturedStderr. Don't return in
        // between: gtest allows one capture at a time, and the next bake() would abort.
        BakeSource source;
        ImageWriter image;
        std::vector<char> file;
        // A source that fails to open skips the switch and is reported just like one that the
        // baker refused.
        bool baked = source.Open(path_);
        if (baked) {
            switch (kind) {
                case Kind::Shader: baked = BakeShaderProgram(source, image); break;
                case Kind::Material: baked = BakeMaterial(source, image); break;
                case Kind::Model: baked = BakeModel(source, image); break;
                case Kind::Texture: baked = BakeTexture(source, file); break;
                case Kind::Icon: baked = BakeIcon(source, file); break;
            }
        }
        // Taken on success as well, so errors_ never holds the log of an earlier call.
        errors_ = ::testing::internal::GetCapturedStderr();
        if (!baked) {
            return {};
        }
        // Returns the container that the chosen baker filled; the other one is still empty.
        return kind == Kind::Texture || kind == Kind::Icon ? file : image.Bytes();
    }

    // The engine's loader view of baked bytes: fixed up, or false.
    template <class Data>
    bool load(const std::vector<char>& bytes, BakedImage& image) {
        // DataLocation gets a mutable pointer, so the caller's const bytes are copied first. The
        // copy dies on return while tests go on reading the image, so they depend on the image not
        // pointing into it.
        std::vector<char> copy = bytes;
        DataLocation location(copy.data(), static_cast<unsigned>(copy.size()), "baked", false);
        // The order matters: Fixup works on an image that Load has filled, and the && skips it
        // when Load fails.
        return image.Load(location) && Data::Fixup(image);
    }

    // Reads a 32-bit value in the host's byte order. memcpy makes any alignment of the offset
    // valid, but the range is not checked, so tests first assert that the bytes are there.
    static uint32_t word(const std::vector<char>& bytes, size_t at) {
        uint32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }

    fs::path folder_;
    // Kept so that a test can look for the exact path in the log.
    std::string path_;
    std::string errors_;
};

// Checks the same bake twice: as raw bytes at literal offsets, then through ShaderProgramData
// after fix-up.
TEST_F(BakersTest, ShaderProgramIsWrittenInTheEngineLayout) {
    const auto bytes = bake(Kind::Shader, R"(ShaderProgram:
  Vertex: Shaders/A.vs
  Fragment: Shaders/A.fs
  FragmentBuffer: 1
  Buffers:
    - Name: First
      Constants:
        - {Name: World, BuiltIn: World}
        - {Name: Screen, BuiltIn: ScreenParams}
        - {Name: Tint, Type: Float4, Value: [1, 2, 3, 4]}
    - Name: Second
      Constants:
        - {Name: Bones, Type: Matrix, Count: 2}
)");
    ASSERT_FALSE(bytes.empty()) << errors_;
    // The literal offsets pin the written format itself. If the struct and the baker changed
    // together, reading through the struct would still agree, but these lines would fail.
    EXPECT_STREQ(bytes.data() + 64, "Shaders/A.vs");
    EXPECT_STREQ(bytes.data() + 192, "Shaders/A.fs");
    EXPECT_EQ(word(bytes, 320), 0u);
    EXPECT_EQ(word(bytes, 324), 1u);
    EXPECT_EQ(word(bytes, 328), 2u);
    EXPECT_EQ(word(bytes, 332), 1u);
    // File offsets as written: the buffer table, then the first buffer's constant table.
    const uint32_t buffers = word(bytes, 336);
    // The buffer named First declares three constants, and the file offset of their table follows
    // eight bytes after this count.
    EXPECT_EQ(word(bytes, buffers + 64), 3u);
    const uint32_t constants = word(bytes, buffers + 72);
    // Constant records are 88 bytes apart, so constants + 88 is Screen and constants + 176 is
    // Tint. The smaller number added after it is the position inside the record.
    EXPECT_EQ(static_cast<uint8_t>(bytes[constants + 88 + 64]), 1u);   // ScreenParams is built in
    EXPECT_EQ(word(bytes, constants + 88 + 72), 7u);
    EXPECT_EQ(word(bytes, constants + 176 + 68), 3u);                  // Tint: four floats
    float tint[4];
    // The record stores a file offset to its default value at byte 84, not the value itself. The
    // last float of [1, 2, 3, 4] shows that all four were written.
    std::memcpy(tint, bytes.data() + word(bytes, constants + 176 + 84), sizeof(tint));
    EXPECT_EQ(tint[3], 4.0f);

    BakedImage image;
    ASSERT_TRUE(load<ShaderProgramData>(bytes, image));
    const auto* program = reinterpret_cast<const ShaderProgramData*>(image.Data());
    // Bones is a Matrix with Count 2: 2 x 16 floats x 4 bytes = 128.
    EXPECT_EQ(program->buffers.Get()[1].constants.Get()[0].Size(), 128u);
}

// The first pass gives a shader and nothing else, the second gives each optional block, so the two
// show the flags both clear and set.
TEST_F(BakersTest, MaterialPassesKeepOnlyTheStatesTheyDeclare) {
    const auto bytes = bake(Kind::Material, R"(Material:
  Passes:
    - Shader: Shaders/Default.sdr.bin
    - Shader: Shaders/Other.sdr.bin
      MRTGroup: 2
      Raster: {Cull: None, Fill: Wireframe}
      Depth: {Test: true, Write: false, Comparison: LessEqual}
      Blend:
        - {Enable: false}
        - {Enable: true, Src: SrcAlpha, Dest: InvSrcAlpha}
      Samplers:
        - {Texture: Textures/A.dds, Stages: Both, Filter: Point, AddressU: Clamp, AddressV: Mirror}
        - {Filter: Linear}
)");
    ASSERT_FALSE(bytes.empty()) << errors_;
    BakedImage image;
    ASSERT_TRUE(load<MaterialData>(bytes, image));
    const auto* material = reinterpret_cast<const MaterialData*>(image.Data());
    ASSERT_EQ(material->passCount, 2u);
    const MaterialPassData& plain = material->passes.Get()[0];
    // Zero tells the reader that the pass declared no raster, blend or depth block, which is
    // different from declaring one with default values.
    EXPECT_EQ(plain.flags, 0u);
    EXPECT_EQ(plain.samplerCount, 0u);
    const MaterialPassData& full = material->passes.Get()[1];
    // Compared for equality rather than bit by bit, so a stray extra flag fails too.
    EXPECT_EQ(full.flags, MaterialPassData::HasRaster | MaterialPassData::HasBlend | MaterialPassData::HasDepth);
    EXPECT_EQ(full.mrtGroup, 2u);
    // The words of the source become numbers in the record: Wireframe is 2, Cull None is 1 and
    // LessEqual is 4. Changing the baker's mapping changes what existing baked files mean.
    EXPECT_EQ(full.raster->fillMode, 2u);
    EXPECT_EQ(full.raster->cullMode, 1u);
    EXPECT_EQ(full.depth->depthWrite, 0u);
    EXPECT_EQ(full.depth->comparison, 4u);
    // The disabled first target still takes a slot, so a target keeps the index it has in the list
    // and SrcAlpha and InvSrcAlpha are found at index 1.
    ASSERT_EQ(full.blendTargetCount, 2u);
    EXPECT_EQ(full.blendTargets.Get()[1].enable, 1u);
    EXPECT_EQ(full.blendTargets.Get()[1].srcBlend, 5u);
    EXPECT_EQ(full.blendTargets.Get()[1].destBlend, 6u);
    const MaterialSamplerData& sampler = full.samplers.Get()[0];
    // HasTexture marks a sampler that names a texture. The second sampler gives just a filter, so
    // its flags stay 0.
    EXPECT_EQ(sampler.flags, MaterialSamplerData::HasTexture);
    EXPECT_STREQ(sampler.texturePath, "Textures/A.dds");
    // Both sets the two low stage bits, 1 | 2 = 3.
    EXPECT_EQ(sampler.stageMask, 3u);
    EXPECT_EQ(sampler.filter, 0u);
    EXPECT_EQ(sampler.addressU, 3u);
    EXPECT_EQ(sampler.addressV, 2u);
    EXPECT_EQ(full.samplers.Get()[1].flags, 0u);
}

// The source never declares a skeleton: the capsule's Bones: 3 is enough to produce one, together
// with the skin of its mesh and the tracks of the animation.
TEST_F(BakersTest, CapsuleModelBringsItsSkeletonSkinAndAnimation) {
    const auto bytes = bake(Kind::Model, R"(Model:
  Meshes:
    - {Name: Box, Shape: Box, Size: [2, 4, 6], Material: Materials/A.mat.bin}
    - {Name: Body, Shape: Capsule, Radius: 0.5, Height: 3, Bones: 3, Material: Materials/B.mat.bin}
  Animations:
    - {Name: Bend, Frames: 31, FPS: 30, Degrees: 90}
)");
    ASSERT_FALSE(bytes.empty()) << errors_;
    BakedImage image;
    ASSERT_TRUE(load<ModelData>(bytes, image));
    const auto* model = reinterpret_cast<const ModelData*>(image.Data());
    ASSERT_EQ(model->meshCount, 2u);
    ASSERT_EQ(model->skeletonCount, 1u);
    ASSERT_EQ(model->animationCount, 1u);
    // The model's corners enclose both meshes. The box of size [2, 4, 6] spans -1..1, -2..2 and
    // -3..3, so it sets x and z here, but its top at 2 lies below the capsule's at 3.
    EXPECT_FLOAT_EQ(model->corner1.x, -1.0f);
    EXPECT_FLOAT_EQ(model->corner2.y, 3.0f);   // the capsule's top
    EXPECT_FLOAT_EQ(model->corner1.z, -3.0f);
    const MeshData& box = model->meshes.Get()[0];
    EXPECT_FALSE(box.IsSkinned());
    // Six faces with four vertices of their own give 24, since corners are not shared between
    // faces with different normals; two triangles a face give 6 x 2 x 3 = 36 indices.
    EXPECT_EQ(box.vertexCount, 24u);
    EXPECT_EQ(box.indexCount, 36u);
    EXPECT_STREQ(box.materialPath, "Materials/A.mat.bin");
    const MeshData& body = model->meshes.Get()[1];
    EXPECT_TRUE(body.IsSkinned());
    EXPECT_EQ(body.skin->entryCount, 3u);
    // The bind matrix takes a rest vertex into the bone's frame, so its y translation is minus the
    // bone's height. The value -2 fits bones at 0, 1 and 2 in a capsule of height 3.
    EXPECT_FLOAT_EQ(body.skin->entries.Get()[2].bind[1][3], -2.0f);
    const SkeletonData& skeleton = model->skeletons.Get()[0];
    EXPECT_EQ(skeleton.boneCount, 3u);
    // Parents are indices into the same bone array; the third bone hangs from the second, so the
    // bones form a chain.
    EXPECT_EQ(skeleton.bones.Get()[2].parent, 1);
    const AnimationData& bend = model->animations.Get()[0];
    EXPECT_STREQ(bend.name, "Bend");
    // One track for each of the three bones, although the source names none of them.
    EXPECT_EQ(bend.trackCount, 3u);
    EXPECT_EQ(bend.tracks.Get()[0].keyCount, 2u);
    // Frames count from 0, so the last key of a 31-frame clip is at frame 30.
    EXPECT_EQ(bend.tracks.Get()[0].frames.Get()[1], 30u);
    // Every joint index stays on the skeleton.
    for (uint32_t i = 0; i < body.vertexCount * 4; ++i) {
        // Each vertex carries four joint indices, hence vertexCount * 4. Slots with no influence
        // are checked as well, because an index past the last bone would read outside the
        // skeleton.
        ASSERT_LT(body.jointIndices.Get()[i], 3u);
    }
}

// A box, and a sphere stretched and moved off the origin (a crystal set on a plinth), face
// outward counter-clockwise round their own centre, the sphere's normals pointing out of its
// stretched surface and its points inside its stretched extent.
TEST_F(BakersTest, TrianglesFaceOutwardCounterClockwise) {
    struct Case {
        const char* mesh;
        // Expected bounds, written by hand rather than taken from the model. For the sphere,
        // radius 0.5 times the scale [1, 2, 0.5] gives half sizes of 0.5, 1 and 0.25.
        Vector3 centre, extent;   // half sizes
    };
    // The box leaves out Size and Centre and so also checks the defaults, a unit cube at the
    // origin.
    const Case cases[] = {
        {"{Shape: Box, Material: M}", Vector3(0, 0, 0), Vector3(0.5f, 0.5f, 0.5f)},
        {"{Shape: Sphere, Radius: 0.5, Rings: 2, Segments: 6, Scale: [1, 2, 0.5], Centre: [1, 2, 3], Material: M}",
         Vector3(1, 2, 3), Vector3(0.5f, 1.0f, 0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        const auto bytes = bake(Kind::Model, std::string("Model:\n  Meshes:\n    - ") + c.mesh + "\n");
        ASSERT_FALSE(bytes.empty()) << errors_;
        BakedImage image;
        ASSERT_TRUE(load<ModelData>(bytes, image));
        const MeshData& mesh = reinterpret_cast<const ModelData*>(image.Data())->meshes.Get()[0];
        const Vector3* p = mesh.positions.Get();
        const Vector3* n = mesh.normals.Get();
        const uint32_t* index = mesh.indices.Get();
        for (uint32_t t = 0; t < mesh.indexCount; t += 3) {
            const Vector3 a = p[index[t]], b = p[index[t + 1]], d = p[index[t + 2]];
            // Both edges start at a, so swapping the order of the indices flips the sign of the
            // cross product, which is what reveals the winding.
            const Vector3 e1 = b - a, e2 = d - a;
            const Vector3 cross(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
            // This is the squared length, so the limit of 1e-12 stands for a length of 1e-6. A
            // triangle this thin has no dependable direction to test.
            if (cross.x * cross.x + cross.y * cross.y + cross.z * cross.z < 1e-12f) {
                continue;   // the lathe's collapsed quads at a sphere's poles have no area
            }
            // Both shapes are convex, so the line from the centre to a triangle's centroid points
            // outwards. Leaving out the centre would give wrong directions for the sphere, which
            // is away from the origin.
            const Vector3 out = (a + b + d) * (1.0f / 3.0f) - c.centre;
            // Counter-clockwise seen from outside in a left-handed space: the right-handed cross
            // product points inwards.
            EXPECT_LT(cross.x * out.x + cross.y * out.y + cross.z * out.z, 0.0f) << "triangle " << t / 3;
        }
        for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
            const Vector3 out = p[v] - c.centre;
            EXPECT_LE(std::fabs(out.x), c.extent.x + 1e-4f) << "vertex " << v;
            EXPECT_LE(std::fabs(out.y), c.extent.y + 1e-4f) << "vertex " << v;
            EXPECT_LE(std::fabs(out.z), c.extent.z + 1e-4f) << "vertex " << v;
            // Stretching changes a normal's length, so it has to be normalised again afterwards;
            // the squared length is compared with 1.
            EXPECT_NEAR(n[v].x * n[v].x + n[v].y * n[v].y + n[v].z * n[v].z, 1.0f, 1e-3f) << "vertex " << v;
            // On a stretched sphere the normal is not parallel to the radius, so the test asks for
            // an angle below 90 degrees and not for equal directions.
            EXPECT_GT(n[v].x * out.x + n[v].y * out.y + n[v].z * out.z, 0.0f) << "vertex " << v;
        }
    }
}

// The source lists its pixels from the top left, row by row, and they have to appear in that order
// straight after the header.
TEST_F(BakersTest, TextureIsAnUncompressedDDSTopRowFirst) {
    const auto bytes = bake(Kind::Texture, R"(Texture:
  Width: 2
  Height: 2
  Fill: Pixels
  Pixels: [255, 0, 0, 255,  0, 255, 0, 255,  0, 0, 255, 255,  10, 20, 30, 40]
)");
    // 128 is the 4-byte magic plus the 124-byte DDS header, and 16 is 2 x 2 pixels of 4 bytes.
    ASSERT_EQ(bytes.size(), 128u + 16u) << errors_;
    EXPECT_EQ(std::string(bytes.data(), 4), "DDS ");
    EXPECT_EQ(word(bytes, 4), 124u);
    EXPECT_EQ(word(bytes, 12), 2u);
    EXPECT_EQ(word(bytes, 16), 2u);
    EXPECT_EQ(word(bytes, 88), 32u);           // bits per pixel
    EXPECT_EQ(word(bytes, 92), 0x000000FFu);   // red mask: byte 0
    // The fourth pixel starts at 3 x 4 = 12. Its colour is still 10 beside an alpha of 40, so the
    // values given are written without being multiplied by alpha.
    EXPECT_EQ(static_cast<uint8_t>(bytes[128 + 12]), 10u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[128 + 15]), 40u);
}

TEST_F(BakersTest, ARadialFillFadesFromTheCentreColourToTheEdgeColour) {
    const auto bytes = bake(Kind::Texture, R"(Texture:
  Width: 8
  Height: 8
  Fill: Radial
  Colour: [255, 255, 255, 255]
  Colour2: [0, 0, 0, 0]
)");
    ASSERT_EQ(bytes.size(), 128u + 8u * 8u * 4u) << errors_;
    // Both helpers use the same row-major index: pixel (2, 3) of the 8-wide image begins at (3 x 8
    // + 2) x 4 = 104 after the header, with alpha in its fourth byte.
    const auto alpha = [&bytes](int x, int y) { return static_cast<uint8_t>(bytes[128 + (y * 8 + x) * 4 + 3]); };
    const auto red = [&bytes](int x, int y) { return static_cast<uint8_t>(bytes[128 + (y * 8 + x) * 4]); };
    // The centre lies between pixels 3 and 4, so no pixel is exactly on it. Pixel (3, 3) is about
    // 0.71 of a radius of 4 away, where a linear fade would leave about 210.
    EXPECT_GT(alpha(3, 3), 200u);               // next to the centre
    EXPECT_EQ(red(3, 3), alpha(3, 3));          // premultiplied, as the two colours are
    EXPECT_EQ(alpha(0, 0), 0u);                 // outside the inscribed disc
    // Turning the image half round maps (x, y) to (7 - x, 7 - y), so (0, 3) lands on (7, 4).
    EXPECT_EQ(alpha(0, 3), alpha(7, 4));        // symmetric about the centre
    EXPECT_LT(alpha(1, 3), alpha(2, 3));        // falling toward the edge
}

// The source has no Fill key, so this also relies on the default of a flat fill with Colour.
TEST_F(BakersTest, ABorderFramesTheFillInTheSecondColour) {
    const auto bytes = bake(Kind::Texture, R"(Texture:
  Width: 6
  Height: 5
  Colour: [20, 30, 40, 255]
  Colour2: [200, 210, 220, 255]
  Border: 2
)");
    ASSERT_EQ(bytes.size(), 128u + 6u * 5u * 4u) << errors_;
    const auto red = [&bytes](int x, int y) { return static_cast<uint8_t>(bytes[128 + (y * 6 + x) * 4]); };
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            // With a border of 2 the inside is x 2..3 and the single row y = 2. The uneven size, 6
            // by 5, would expose a width and height that had been swapped.
            const bool edge = x < 2 || y < 2 || x >= 4 || y >= 3;
            EXPECT_EQ(red(x, y), edge ? 200u : 20u) << x << ", " << y;
        }
    }
}

// Uses the same kind of source as the DDS test but goes through BakeIcon. Decoding the result
// checks it without fixing its header bytes here.
TEST_F(BakersTest, IconIsABitmapTheWindowLoaderReadsTopRowWhereItBelongs) {
    const auto bytes = bake(Kind::Icon, R"(Texture:
  Width: 2
  Height: 2
  Fill: Pixels
  Pixels: [255, 0, 0, 255,  0, 255, 0, 255,  0, 0, 255, 255,  10, 20, 30, 40]
)");
    ASSERT_FALSE(bytes.empty()) << errors_;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(Talvek::Test::DecodeBmp(bytes.data(), bytes.size(), width, height, rgba));
    const uint8_t* pixels = rgba.data();
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(std::vector<int>(pixels, pixels + 4), (std::vector<int>{255, 0, 0, 255}));   // top left
    // Skips one row of 2 x 4 bytes and then one pixel of 4, to reach byte 12.
    const uint8_t* last = pixels + 2 * 4 + 4;                                                // bottom right
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(BakersTest, ImageFilesBecomeDDSTopRowFirstInRGBAOrder) {
    // A 2 x 2 32-bit BMP: rows bottom up, channels B, G, R, A. Top row red then green, bottom
    // row blue then white.
    std::string bmp = "BM";
    // Appends the value in the host's byte order. BMP fields are little-endian, so the image is
    // valid on a little-endian host.
    auto put32 = [&](uint32_t v) { bmp.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { bmp.append(reinterpret_cast<const char*>(&v), 2); };
    // File size, reserved field and pixel offset: 14 bytes of file header and 40 of info header
    // put the pixels at 54.
    put32(54 + 16), put32(0), put32(54);
    // The positive height of 2 is what declares the rows to be stored bottom up; the 0 after the
    // bit depth means uncompressed.
    put32(40), put32(2), put32(2), put16(1), put16(32), put32(0), put32(16), put32(2835), put32(2835), put32(0),
        put32(0);
    const unsigned char pixels[16] = {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255};
    bmp.append(reinterpret_cast<const char*>(pixels), sizeof(pixels));
    const fs::path path = folder_ / "image.bmp";
    std::ofstream(path, std::ios::binary) << bmp;
    std::vector<char> dds;
    ASSERT_TRUE(BakeTextureImage(path.string(), dds));
    ASSERT_EQ(dds.size(), 128u + 16u);
    const auto* texels = reinterpret_cast<const uint8_t*>(dds.data() + 128);
    // Both conversions show here: the file's second row comes first, and blue and red trade
    // places, so the stored 0, 0, 255, 255 becomes 255, 0, 0, 255.
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(texels, texels + 16), expected);
    ::testing::internal::CaptureStderr();
    // A missing file has to return false and be named in the log, so that a failed build points at
    // its cause.
    EXPECT_FALSE(BakeTextureImage((folder_ / "missing.png").string(), dds));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.png"), std::string::npos);
}

// Every pattern: the same seed draws the same pixels, another seed others; it is not one flat
// colour; and it tiles: the step from the right edge round to the left is no harsher than the
// harshest step from one column to the next inside it.
TEST_F(BakersTest, PatternFillsRepeatFromTheirSeedAndTileAcrossTheEdges) {
    // The source text below spells out 32 for Width and Height; change the three together, or the
    // size check and the pixel index go wrong.
    constexpr int Size = 32;
    const auto pattern = [&](const char* name, int seed) {
        return bake(Kind::Texture, "Texture:\n  Width: 32\n  Height: 32\n  Fill: Pattern\n  Pattern: " +
                                       std::string(name) + "\n  Seed: " + std::to_string(seed) +
                                       "\n  Colour: [0, 0, 0, 255]\n  Colour2: [255, 255, 255, 255]\n");
    };
    for (const char* name : {"Grass", "Stone", "Mud", "DeadWood", "Reeds", "DarkWater"}) {
        SCOPED_TRACE(name);
        const auto bytes = pattern(name, 5);
        ASSERT_EQ(bytes.size(), 128u + Size * Size * 4u) << errors_;
        // Compares whole files, so a single differing byte between two bakes of one seed fails.
        EXPECT_EQ(pattern(name, 5), bytes);
        EXPECT_NE(pattern(name, 6), bytes);
        // Colour is black and Colour2 is white, so one channel is enough to follow the pattern.
        const auto red = [&bytes](int x, int y) { return int(static_cast<uint8_t>(bytes[128 + (y * Size + x) * 4])); };
        int low = 255, high = 0;
        // Adds up the differences over a whole column, at most 32 x 255, so one noisy pixel weighs
        // little against a visible seam.
        const auto step = [&](int from, int to) {
            long sum = 0;
            for (int y = 0; y < Size; ++y) {
                sum += std::abs(red(to, y) - red(from, y));
            }
            return sum;
        };
        long harshest = 0;
        for (int x = 0; x < Size; ++x) {
            // The last column has no right neighbour and adds 0; its step round to column 0 is
            // what the seam check measures afterwards.
            harshest = std::max(harshest, x + 1 < Size ? step(x, x + 1) : 0L);
            for (int y = 0; y < Size; ++y) {
                low = std::min(low, red(x, y));
                high = std::max(high, red(x, y));
            }
        }
        EXPECT_GT(high - low, 40) << "a pattern, not a flat colour";
        EXPECT_LE(step(Size - 1, 0), harshest) << "seamless at the edges";
    }
}

TEST_F(BakersTest, SourceErrorsNameTheFileAndTheKey) {
    // key is the text expected straight after the path and a colon. It may run on into the
    // message, as in "Buffers[0]: packs 4 bytes".
    struct Case {
        Kind kind;
        std::string yaml;
        std::string key;
    };
    // Each source has one mistake. List positions in the keys count from 0, so Indices[2] is the 4
    // that points past the single position given. A fault in a short fixed list is reported on the
    // list itself: the 300 in a colour gives Colour, not Colour[2].
    const std::vector<Case> cases = {
        {Kind::Shader, "ShaderProgram:\n  Fragment: a.fs\n", "Vertex"},
        {Kind::Shader,
         "ShaderProgram:\n  Vertex: a\n  Fragment: b\n  Buffers:\n    - Constants:\n        - {Name: A, Type: Float5}\n",
         "Buffers[0].Constants[0].Type"},
        {Kind::Shader,   // a float4 after a float: std140 would move it to byte 16
         "ShaderProgram:\n  Vertex: a\n  Fragment: b\n  Buffers:\n    - Constants:\n        - {Name: A, Type: Float}\n"
         "        - {Name: B, Type: Float4}\n",
         "Buffers[0].Constants[1]"},
        {Kind::Shader, "ShaderProgram:\n  Vertex: a\n  Fragment: b\n  Buffers:\n    - Constants:\n        - {Name: A, Type: Float}\n",
         "Buffers[0]: packs 4 bytes"},
        {Kind::Shader, "ShaderProgram:\n  Vertex: a\n  Fragment: b\n  VertexBuffer: 3\n  Buffers:\n    - Constants: []\n",
         "VertexBuffer"},
        {Kind::Material, "Material:\n  Passes:\n    - {Shader: s, Raster: {Cull: Sideways}}\n", "Passes[0].Raster.Cull"},
        {Kind::Material, "Material:\n  Passes:\n    - {Samplers: []}\n", "Passes[0].Shader"},
        {Kind::Material, "Material:\n  Passes: []\n", "Passes"},
        {Kind::Model, "Model:\n  Meshes:\n    - {Shape: Torus, Material: m}\n", "Meshes[0].Shape"},
        {Kind::Model, "Model:\n  Meshes:\n    - {Shape: Box}\n", "Meshes[0].Material"},
        {Kind::Model, "Model:\n  Meshes:\n    - {Shape: Box, Material: m, Size: [1, 2]}\n", "Meshes[0].Size"},
        {Kind::Model, "Model:\n  Meshes:\n    - {Shape: Triangles, Material: m, Positions: [0, 0, 0], Indices: [0, 0, 4]}\n",
         "Meshes[0].Indices[2]"},
        {Kind::Model, "Model:\n  Meshes:\n    - {Shape: Box, Material: m}\n  Animations:\n    - {Name: A}\n",
         "Animations[0].Skeleton"},
        {Kind::Texture, "Texture:\n  Width: 2\n  Height: x\n", "Height"},
        {Kind::Texture, "Texture:\n  Width: 1\n  Height: 1\n  Colour: [1, 2, 300, 4]\n", "Colour"},
        {Kind::Texture, "Texture:\n  Width: 4\n  Height: 4\n  Fill: Pattern\n  Pattern: Plaid\n", "Pattern"},
        {Kind::Model, "Model:\n  Meshes:\n    - {Shape: Box, Material: m, Tile: [2]}\n", "Meshes[0].Tile"},
        {Kind::Model, "Model:\n  Meshes:\n    - {Shape: Sphere, Material: m, Scale: [1, 0, 1]}\n", "Meshes[0].Scale"},
    };
    for (const Case& c : cases) {
        // An empty result is how bake() reports a refusal.
        EXPECT_TRUE(bake(c.kind, c.yaml).empty()) << c.key;
        // Searched for anywhere in the log, so other text may come before the path. path_ is the
        // file of the bake() call just above.
        EXPECT_NE(errors_.find(path_ + ": " + c.key), std::string::npos) << c.key << "\n" << errors_;
    }
}

TEST(BakedDataTest, TheBuildBakesEveryFileTheEngineNeeds) {
    struct Case {
        const char* path;
        // The Fixup functions share this signature, so one loop can check several record types. It
        // is null for files that have no records to fix up, which are checked just for being
        // present and not empty.
        bool (*fixup)(BakedImage&);
    };
    const Case files[] = {
        {"Shaders/Default.sdr.bin", &ShaderProgramData::Fixup}, {"Shaders/Skinned.sdr.bin", &ShaderProgramData::Fixup},
        {"Materials/Default.mat.bin", &MaterialData::Fixup},    {"Materials/Composite.mat.bin", &MaterialData::Fixup},
        {"Models/Default.sbm", &ModelData::Fixup},              {"Models/TestCapsule.sbm", &ModelData::Fixup},
        {"Models/TestShapes.sbm", &ModelData::Fixup},           {"Textures/DefaultTexture.dds", nullptr},
        {"Shaders/DefaultCompositor.vs", nullptr},              {"Shaders/DefaultModelStatic.vs", nullptr},
        {"Shaders/DefaultModelDynamic.vs", nullptr},            {"Icons/103.bmp", nullptr},
    };
    for (const Case& file : files) {
        const std::string path = Talvek::Test::DataDir() + "/" + file.path;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path;
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << path;
        if (file.fixup != nullptr) {
            BakedImage image;
            DataLocation location(bytes.data(), static_cast<unsigned>(bytes.size()), path, false);
            // ASSERT, since Fixup must not run on an image that failed to load.
            ASSERT_TRUE(image.Load(location));
            EXPECT_TRUE(file.fixup(image)) << path;
        }
    }
}

// The game's figures as the build bakes them from their character sources: each a jointed,
// skinned figure of its own skin (material), of its own shape and size (no two boxes alike),
// about as tall as its source makes it.
TEST(BakedDataTest, EachFigureIsJointedInItsOwnSkinShapeAndSize) {
    // The limits are for the highest y of the figure's box, not for its height from foot to head.
    struct Figure {
        const char* path;
        float lowest, highest;   // the top of its box
    };
    const Figure figures[] = {{"Models/Layla.sbm", 1.6f, 1.9f},   {"Models/Grunt.sbm", 1.3f, 1.7f},
                              {"Models/Leaper.sbm", 1.3f, 1.6f},  {"Models/Wroggit.sbm", 0.9f, 1.3f},
                              {"Models/Guardian.sbm", 2.5f, 4.0f}, {"Models/SwampQueen.sbm", 2.0f, 3.0f}};
    // skins and boxes gain one entry for each figure, in the order of figures, so one index serves
    // all three. An ASSERT that fails leaves the test, so the lists cannot get out of step.
    std::vector<std::string> skins;
    std::vector<std::pair<Vector3, Vector3>> boxes;
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.path);
        const std::string path = Talvek::Test::DataDir() + "/" + figure.path;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path;
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        BakedImage image;
        DataLocation location(bytes.data(), static_cast<unsigned>(bytes.size()), path, false);
        ASSERT_TRUE(image.Load(location) && ModelData::Fixup(image));
        const ModelData* found = image.Record<ModelData>(0);
        ASSERT_NE(found, nullptr);
        const ModelData& model = *found;
        ASSERT_GE(model.skeletonCount, 1u);
        // Six is a lower limit, so a figure can gain bones without a change here.
        EXPECT_GE(model.skeletons.Get()[0].boneCount, 6u) << "jointed";
        ASSERT_GE(model.meshCount, 1u);
        EXPECT_TRUE(model.meshes.Get()[0].IsSkinned());
        // Stored as a string of its own because the image holding the path is gone at the end of
        // the iteration.
        skins.emplace_back(model.meshes.Get()[0].materialPath);
        // Takes the smaller and larger value on each axis, so the result does not depend on which
        // corner is the low one.
        const Vector3 low(std::min(model.corner1.x, model.corner2.x), std::min(model.corner1.y, model.corner2.y),
                          std::min(model.corner1.z, model.corner2.z));
        const Vector3 high(std::max(model.corner1.x, model.corner2.x), std::max(model.corner1.y, model.corner2.y),
                           std::max(model.corner1.z, model.corner2.z));
        EXPECT_GE(high.y, figure.lowest);
        EXPECT_LE(high.y, figure.highest);
        boxes.emplace_back(low, high);
    }
    for (size_t a = 0; a < skins.size(); ++a) {
        // Starting at a + 1 compares each pair once and never a figure with itself; six figures
        // make 15 pairs.
        for (size_t b = a + 1; b < skins.size(); ++b) {
            EXPECT_NE(skins[a], skins[b]) << figures[a].path << " and " << figures[b].path << " share a skin";
            const Vector3 sizeA = boxes[a].second - boxes[a].first, sizeB = boxes[b].second - boxes[b].first;
            // Subtracting the corners removes the position, so the same box moved elsewhere still
            // counts as alike. Sizes that differ by 0.03 on two axes are about 0.042 apart and
            // fail.
            EXPECT_GT((sizeA - sizeB).Length(), 0.05f) << figures[a].path << " and " << figures[b].path << " alike";
        }
    }
}

}  // namespace
}  // namespace Talvek::Bake
