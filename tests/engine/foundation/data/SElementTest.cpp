#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/data/SElement.h"

namespace Talvek {
namespace {

TEST(SElementTest, VectorsBecomeObjectsOfFloatComponents) {
    FileObjectSubNode parent;
    parent << SElement<Vector3>{"Position", Vector3(1.0f, 2.5f, -3.0f), 0}
           << SElement<float>{"Speed", 0.1f, FloatHint};
    const FileObjectSubNode* position = parent.Object("Position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->Hint(), 0u);
    ASSERT_EQ(position->Count(), 3u);
    for (auto [name, text] : {std::pair{"X", "1"}, {"Y", "2.5"}, {"Z", "-3"}}) {
        ASSERT_NE(position->Data(name), nullptr) << name;
        EXPECT_EQ(position->Data(name)->AsString(), text);
        EXPECT_EQ(position->Data(name)->Hint(), FloatHint);
    }
    EXPECT_EQ(parent.Data("Speed")->AsString(), "0.1");
    EXPECT_EQ(parent.Data("Speed")->Hint(), FloatHint);

    parent << SElement<Vector3>{"Position", Vector3(4.0f, 5.0f, 6.0f), 9};
    EXPECT_EQ(parent.Count(), 2u);
    EXPECT_EQ(parent.Object("Position")->Data("X")->AsString(), "4");
}

TEST(SElementTest, CompositesReadBackWhatWasWritten) {
    FileObjectSubNode parent;
    const AABB box(Vector3(-1.0f, -2.0f, -3.0f), Vector3(4.0f, 5.0f, 6.5f));
    parent << SElement<Vector2>{"V2", Vector2(0.5f, -0.25f), 8} << SElement<Vector4>{"V4", Vector4(1, 2, 3, 4), 10}
           << SElement<Color>{"Tint", Color(0.1f, 0.2f, 0.3f, 0.4f), 5} << SElement<AABB>{"Bounds", box, 7};
    EXPECT_EQ(parent.Object("Bounds")->Hint(), 7u);
    EXPECT_EQ(parent.Object("Bounds")->Object("Min")->Hint(), Vector3Hint);
    EXPECT_NE(parent.Object("Tint")->Data("G"), nullptr);
    EXPECT_NE(parent.Object("V4")->Data("W"), nullptr);

    Vector2 v2;
    Vector4 v4;
    Color tint;
    AABB bounds;
    *parent["V2"] >> v2;
    *parent["V4"] >> v4;
    *parent["Tint"] >> tint;
    *parent["Bounds"] >> bounds;
    EXPECT_EQ(v2.y, -0.25f);
    EXPECT_EQ(v4.w, 4.0f);
    EXPECT_FLOAT_EQ(tint.b, 0.3f);
    EXPECT_EQ(bounds.Min().y, -2.0f);
    EXPECT_EQ(bounds.Max().z, 6.5f);
}

TEST(SElementTest, MissingOrMisnamedComponentsKeepTheVariablesValues) {
    FileObjectSubNode partial;
    partial.AddData("R", 0.5f);
    partial.AddData("A", 0.25f);
    partial.AddData("x", 9.0f);
    partial.AddData("y", 9.0f);
    Color color(1.0f, 2.0f, 3.0f, 4.0f);
    partial >> color;
    EXPECT_EQ(color.r, 0.5f);
    EXPECT_EQ(color.g, 2.0f);
    EXPECT_EQ(color.b, 3.0f);
    EXPECT_EQ(color.a, 0.25f);

    Vector2 v(7.0f, 8.0f);
    partial >> v;  // x and y are not X and Y
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(v.y, 8.0f);

    FileObjectSubNode onlyMin;
    onlyMin << SElement<Vector3>{"Min", Vector3(1, 1, 1), Vector3Hint};
    AABB box(Vector3(0, 0, 0), Vector3(5, 5, 5));
    onlyMin >> box;
    EXPECT_EQ(box.Min().x, 1.0f);
    EXPECT_EQ(box.Max().x, 5.0f);

    // A node of the wrong kind is not read at all.
    FileDataSubNode text("1.5");
    text >> v;
    text >> box;
    EXPECT_EQ(v.x, 7.0f);
    float f = 3.0f;
    onlyMin >> f;
    EXPECT_EQ(f, 3.0f);
}

TEST(SElementTest, ScalarsReadByTheTreesRulesAndKeepTheirLowBits) {
    auto read = [](const char* text, auto out) {
        FileDataSubNode(text) >> out;
        return out;
    };
    EXPECT_EQ(read("65.9", char{}), 65);
    EXPECT_EQ(read("-5.7", char{}), -5);
    EXPECT_EQ(read("1e30", char{}), static_cast<char>(-1));  // clamped, then the low 8 bits
    EXPECT_EQ(read("300", static_cast<unsigned char>(0)), 44);
    EXPECT_EQ(read("-5", int{}), -5);
    EXPECT_EQ(read("70000", short{}), 4464);
    EXPECT_EQ(read("65537", static_cast<unsigned short>(0)), 1);
    EXPECT_EQ(read("4000000000", 0u), 4000000000u);
    EXPECT_EQ(read("TRUE", false), true);
    EXPECT_EQ(read("0.5", 0.0), 0.5);
    EXPECT_EQ(read(" text ", std::string()), " text ");

    FileObjectSubNode parent;
    parent << SElement<unsigned char>{"U", 200, 0} << SElement<char>{"C", -5, 0} << SElement<bool>{"B", true, 1};
    EXPECT_EQ(parent.Data("U")->AsString(), "200");
    EXPECT_EQ(parent.Data("C")->AsString(), "-5");
    EXPECT_EQ(parent.Data("B")->AsString(), "true");
    unsigned char u = 0;
    char c = 0;
    *parent["U"] >> u;
    *parent["C"] >> c;
    EXPECT_EQ(u, 200);
    EXPECT_EQ(c, -5);
}

}  // namespace
}  // namespace Talvek
