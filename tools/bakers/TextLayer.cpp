#include "tools/bakers/TextLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSubNode.h"
#include "engine/graphics/device/DDSImageStore.h"
#include "engine/graphics/ui/BitmapFont.h"
#include "tools/bakers/BakeSource.h"

namespace Talvek::Bake {

namespace {

constexpr uint32_t R8G8B8A8_UNORM = 28;
constexpr float LARGEST_SCALE = 16.0f;

// A font read for drawing: the engine's own reader checks the glyph file, the pages are the
// DDS files the font baker writes beside their materials ("Fonts/UI0.mat.bin" draws
// "Fonts/UI0.dds").
struct LoadedFont {
    BitmapFont font{nullptr, nullptr};
    std::vector<std::unique_ptr<DDSImageStore>> pages;
};

bool readFile(const std::string& path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !bytes.empty();
}

bool loadFont(const BakeSource& source, const std::string& key, const std::string& dataDir, const std::string& name,
              LoadedFont& out) {
    if (dataDir.empty()) {
        return source.Fail(key, "needs the data folder the fonts were baked into (talvek-bake texture SOURCE OUTPUT DATA)");
    }
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) {
        return source.Fail(key, "\"" + name + "\" must be a data path inside the data folder");
    }
    std::vector<char> bytes;
    const std::string path = dataDir + "/" + name;
    if (!readFile(path, bytes)) {
        return source.Fail(key, path + " cannot be read");
    }
    auto* memory = new char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), memory);
    if (!out.font.InitFile(DataLocation(memory, static_cast<unsigned>(bytes.size()), path, true))) {
        return source.Fail(key, path + " is not a font the engine reads");
    }
    for (unsigned p = 0; p < out.font.PageCount(); ++p) {
        std::string page = out.font.PageName(p);
        const std::string suffix = ".mat.bin";
        if (page.size() <= suffix.size() || page.compare(page.size() - suffix.size(), suffix.size(), suffix) != 0) {
            return source.Fail(key, path + ": page " + std::to_string(p) + " (\"" + page + "\") is not a baked material");
        }
        page = dataDir + "/" + page.substr(0, page.size() - suffix.size()) + ".dds";
        std::string fault;
        auto store = std::make_unique<DDSImageStore>();
        if (!readFile(page, bytes) || !store->Read(bytes.data(), bytes.size(), fault)) {
            return source.Fail(key, page + (fault.empty() ? " cannot be read" : ": " + fault));
        }
        if (store->SubImageCount() == 0 || store->SubImage(0).format != R8G8B8A8_UNORM) {
            return source.Fail(key, page + ": the page is not 32-bit RGBA");
        }
        out.pages.push_back(std::move(store));
    }
    return true;
}

// Latin-1 bytes of UTF-8 text; false for a character beyond U+00FF or broken UTF-8.
bool latin1(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
        } else {
            return false;
        }
    }
    return true;
}

struct Block {
    std::string font;
    std::vector<std::string> lines;
    float colour[4] = {255, 255, 255, 255};
    float scale = 1.0f;
    float lineSpacing = 1.0f;
    uint32_t align = 1;   // 0 left, 1 centre, 2 right
    float at[2] = {0, 0};
    bool anchored = false;
};

bool readBlock(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, Block& out) {
    if (!source.Text(node, at, "Font", out.font) || !source.Numbers(node, at, "Colour", 4, out.colour) ||
        !source.Number(node, at, "Scale", out.scale) || !source.Number(node, at, "LineSpacing", out.lineSpacing) ||
        !source.Enum(node, at, "Align", {{"Left", 0}, {"Centre", 1}, {"Right", 2}}, out.align)) {
        return false;
    }
    for (float channel : out.colour) {
        if (!(channel >= 0.0f && channel <= 255.0f)) {
            return source.Fail(BakeSource::Key(at, "Colour"), "channels run from 0 to 255");
        }
    }
    if (!(out.scale > 0.0f && out.scale <= LARGEST_SCALE)) {
        return source.Fail(BakeSource::Key(at, "Scale"), "must lie above 0 and at most 16");
    }
    if (!(out.lineSpacing > 0.0f && out.lineSpacing <= LARGEST_SCALE)) {
        return source.Fail(BakeSource::Key(at, "LineSpacing"), "must lie above 0 and at most 16");
    }
    if (out.align > 2) {
        return source.Fail(BakeSource::Key(at, "Align"), "must be Left, Centre or Right");
    }
    out.anchored = node["At"] != nullptr;
    if (!source.Numbers(node, at, "At", 2, out.at)) {
        return false;
    }
    const FileArraySubNode* lines = node.Array("Lines");
    if (lines == nullptr) {
        return source.Fail(BakeSource::Key(at, "Lines"), node["Lines"] == nullptr ? "is missing" : "must be a list of lines");
    }
    for (size_t i = 0; i < lines->Size(); ++i) {
        const FileDataSubNode* line = lines->Data(i);
        std::string text;
        if (line == nullptr || !latin1(line->AsString(), text)) {
            return source.Fail(BakeSource::Item(at, "Lines", i),
                               line == nullptr ? "must be a line of text" : "holds a character the font has no glyph for");
        }
        out.lines.push_back(text);
    }
    return true;
}

// Glyph coverage (the page's alpha) at a page position in pixels, bilinear, 0 outside.
float coverage(const DDSSubImage& page, float x, float y) {
    const float fx = std::floor(x - 0.5f), fy = std::floor(y - 0.5f);
    const float tx = x - 0.5f - fx, ty = y - 0.5f - fy;
    const auto at = [&page](int px, int py) -> float {
        if (px < 0 || py < 0 || px >= static_cast<int>(page.width) || py >= static_cast<int>(page.height)) {
            return 0.0f;
        }
        return page.pixels[static_cast<size_t>(py) * page.rowPitch + static_cast<size_t>(px) * 4 + 3] / 255.0f;
    };
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

float lineWidth(const BitmapFont& font, const std::string& line) {
    float width = 0.0f;
    for (char c : line) {
        width += font.Glyph(static_cast<unsigned char>(c))->advance;
    }
    return width;
}

// Where a block's lines start: the left edge of each line and the top of the first, in pixels.
struct Placement {
    std::vector<float> lefts;
    float top = 0.0f;
    float lineHeight = 0.0f;
};

Placement place(const Block& block, const BitmapFont& font, uint32_t width, uint32_t height) {
    Placement out;
    const float s = block.scale;
    out.lineHeight = static_cast<float>(font.LineHeight()) * s * block.lineSpacing;
    const float blockHeight = out.lineHeight * static_cast<float>(block.lines.size());
    const float anchorX = block.anchored ? block.at[0] : (block.align == 0 ? 0.0f : block.align == 1 ? width * 0.5f : float(width));
    out.top = block.anchored ? block.at[1] : std::round((height - blockHeight) * 0.5f);
    for (const std::string& line : block.lines) {
        const float w = lineWidth(font, line) * s;
        out.lefts.push_back(std::round(block.align == 0 ? anchorX : block.align == 1 ? anchorX - w * 0.5f : anchorX - w));
    }
    return out;
}

// A line that would run past the picture's edge would lose letters on the screen: the bake
// fails, naming the line and how far it reaches, so the source gets a wider picture or a
// smaller scale instead.
bool checkFit(const BakeSource& source, const std::string& at, const Block& block, const BitmapFont& font,
              uint32_t width, uint32_t height) {
    const Placement placed = place(block, font, width, height);
    const float s = block.scale;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        // The ink's bounds: every glyph's drawn box, blanks left out.
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        float pen = placed.lefts[i];
        const float line = placed.top + placed.lineHeight * static_cast<float>(i);
        for (char c : block.lines[i]) {
            const BitmapGlyph& g = *font.Glyph(static_cast<unsigned char>(c));
            if (g.width > 0 && g.height > 0) {
                left = std::min(left, pen + g.offsetX * s);
                right = std::max(right, pen + (g.offsetX + g.width) * s);
                top = std::min(top, line + g.offsetY * s);
                bottom = std::max(bottom, line + (g.offsetY + g.height) * s);
            }
            pen += g.advance * s;
        }
        if (left > right) {
            continue;
        }
        // Half a pixel of slack: a glyph box ending mid-pixel still draws inside.
        if (left < -0.5f || right > width + 0.5f || top < -0.5f || bottom > height + 0.5f) {
            char where[160];
            std::snprintf(where, sizeof where, "spans x %.0f..%.0f, y %.0f..%.0f, outside the %ux%u picture", left,
                          right, top, bottom, width, height);
            return source.Fail(BakeSource::Item(at, "Lines", i), "\"" + block.lines[i] + "\" " + where);
        }
    }
    return true;
}

void drawBlock(const Block& block, const LoadedFont& loaded, uint32_t width, uint32_t height, std::vector<uint8_t>& pixels) {
    const BitmapFont& font = loaded.font;
    const DDSSubImage& page = loaded.pages.front()->SubImage(0);
    const float s = block.scale;
    const Placement placed = place(block, font, width, height);
    float top = placed.top;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        const std::string& line = block.lines[i];
        float pen = placed.lefts[i];
        for (char c : line) {
            const BitmapGlyph& g = *font.Glyph(static_cast<unsigned char>(c));
            const float left = pen + g.offsetX * s, upper = top + g.offsetY * s;
            const int x0 = std::max(0, static_cast<int>(std::floor(left)));
            const int y0 = std::max(0, static_cast<int>(std::floor(upper)));
            const int x1 = std::min(static_cast<int>(width), static_cast<int>(std::ceil(left + g.width * s)));
            const int y1 = std::min(static_cast<int>(height), static_cast<int>(std::ceil(upper + g.height * s)));
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const float gx = (x + 0.5f - left) / s, gy = (y + 0.5f - upper) / s;
                    if (gx < 0.0f || gy < 0.0f || gx > g.width || gy > g.height) {
                        continue;
                    }
                    const float a = coverage(page, g.u * page.width + gx, g.v * page.height + gy) * block.colour[3] / 255.0f;
                    if (a <= 0.0f) {
                        continue;
                    }
                    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
                    const float under = p[3] / 255.0f * (1.0f - a);
                    const float alpha = a + under;
                    for (int ch = 0; ch < 3; ++ch) {
                        const float value = (block.colour[ch] * a + p[ch] * under) / alpha;
                        p[ch] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
                    }
                    p[3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
                }
            }
            pen += g.advance * s;
        }
        top += placed.lineHeight;
    }
}

}  // namespace

bool DrawTextLayer(const BakeSource& source, const FileObjectSubNode& node, const std::string& dataDir,
                   uint32_t width, uint32_t height, std::vector<uint8_t>& pixels) {
    const FileSubNode* text = node["Text"];
    if (text == nullptr) {
        return true;
    }
    std::vector<const FileObjectSubNode*> blocks;
    std::vector<std::string> keys;
    if (const FileObjectSubNode* one = node.Object("Text")) {
        blocks.push_back(one);
        keys.emplace_back("Text");
    } else {
        if (!source.Objects(node, "", "Text", blocks)) {
            return false;
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
            keys.push_back(BakeSource::Item("", "Text", i));
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        Block block;
        LoadedFont font;
        if (!readBlock(source, *blocks[i], keys[i], block) ||
            !loadFont(source, BakeSource::Key(keys[i], "Font"), dataDir, block.font, font)) {
            return false;
        }
        if (font.pages.empty()) {
            return source.Fail(BakeSource::Key(keys[i], "Font"), block.font + " has no page");
        }
        if (!checkFit(source, keys[i], block, font.font, width, height)) {
            return false;
        }
        drawBlock(block, font, width, height, pixels);
    }
    return true;
}

}  // namespace Talvek::Bake
