#include "tools/bakers/MaterialBaker.h"

#include <vector>

#include "engine/graphics/resources/MaterialData.h"
#include "tools/bakers/BakeSource.h"

namespace Talvek::Bake {

namespace {

const EnumNames fillNames = {{"Wireframe", 2}, {"Solid", 3}};
const EnumNames cullNames = {{"None", 1}, {"Front", 2}, {"Back", 3}};
const EnumNames blendNames = {{"Zero", 1},         {"One", 2},          {"SrcColor", 3},     {"InvSrcColor", 4},
                              {"SrcAlpha", 5},     {"InvSrcAlpha", 6},  {"DestAlpha", 7},    {"InvDestAlpha", 8},
                              {"DestColor", 9},    {"InvDestColor", 10}, {"SrcAlphaSat", 11}, {"BlendFactor", 14},
                              {"InvBlendFactor", 15}};
const EnumNames opNames = {{"Add", 1}, {"Subtract", 2}, {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
const EnumNames comparisonNames = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                                   {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
const EnumNames filterNames = {{"Point", 0}, {"Linear", 21}, {"Anisotropic", 85}};
const EnumNames addressNames = {{"Wrap", 1}, {"Mirror", 2}, {"Clamp", 3}, {"Border", 4}, {"MirrorOnce", 5}};
const EnumNames stageNames = {{"Vertex", 1}, {"Fragment", 2}, {"Both", 3}};

bool path(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, const char* key,
          std::string& out, bool required) {
    if (!(required ? source.Text(node, at, key, out) : source.OptionalText(node, at, key, out))) {
        return false;
    }
    return out.size() < 131 || source.Fail(BakeSource::Key(at, key), "is longer than 130 characters");
}

bool bakeSampler(const BakeSource& source, const FileObjectSubNode& node, const std::string& at,
                 MaterialSamplerData& out) {
    std::string name, texture;
    uint32_t stages = MaterialSamplerData::FragmentStage, filter = 21, u = 1, v = 1;
    if (!source.OptionalText(node, at, "Name", name) || !path(source, node, at, "Texture", texture, false) ||
        !source.Enum(node, at, "Stages", stageNames, stages) || !source.Enum(node, at, "Filter", filterNames, filter) ||
        !source.Enum(node, at, "AddressU", addressNames, u) || !source.Enum(node, at, "AddressV", addressNames, v)) {
        return false;
    }
    CopyText(out.name, sizeof(out.name), name);
    out.flags = texture.empty() ? 0 : MaterialSamplerData::HasTexture;
    CopyText(out.texturePath, sizeof(out.texturePath), texture);
    out.stageMask = stages;
    out.filter = filter;
    out.addressU = u;
    out.addressV = v;
    return true;
}

bool bakeBlendTarget(const BakeSource& source, const FileObjectSubNode& node, const std::string& at,
                     MaterialBlendTargetData& out) {
    bool enable = false;
    out = {0, 2, 1, 1, 2, 1, 1};  // one, zero, add: blending that changes nothing
    if (!source.Flag(node, at, "Enable", enable) || !source.Enum(node, at, "Src", blendNames, out.srcBlend) ||
        !source.Enum(node, at, "Dest", blendNames, out.destBlend) || !source.Enum(node, at, "Op", opNames, out.blendOp) ||
        !source.Enum(node, at, "SrcAlpha", blendNames, out.srcBlendAlpha) ||
        !source.Enum(node, at, "DestAlpha", blendNames, out.destBlendAlpha) ||
        !source.Enum(node, at, "OpAlpha", opNames, out.blendOpAlpha)) {
        return false;
    }
    out.enable = enable ? 1 : 0;
    return true;
}

bool bakePass(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, ImageWriter& image,
              uint32_t record) {
    std::string name, shader;
    uint32_t mrt = 0;
    std::vector<const FileObjectSubNode*> samplers, blend;
    if (!source.OptionalText(node, at, "Name", name) || !path(source, node, at, "Shader", shader, true) ||
        !source.Unsigned(node, at, "MRTGroup", mrt) || !source.Objects(node, at, "Samplers", samplers) ||
        !source.Objects(node, at, "Blend", blend)) {
        return false;
    }
    if (samplers.size() > MaterialPassData::MaxSamplers) {
        return source.Fail(BakeSource::Key(at, "Samplers"), "has more than 16 samplers");
    }
    if (node["Blend"] != nullptr && (blend.empty() || blend.size() > MaterialPassData::MaxBlendTargets)) {
        return source.Fail(BakeSource::Key(at, "Blend"), "needs 1 to 8 targets");
    }
    const FileObjectSubNode* raster = node.Object("Raster");
    const FileObjectSubNode* depth = node.Object("Depth");
    if ((node["Raster"] != nullptr && raster == nullptr) || (node["Depth"] != nullptr && depth == nullptr)) {
        return source.Fail(BakeSource::Key(at, raster == nullptr && node["Raster"] ? "Raster" : "Depth"),
                           "must be a set of keys");
    }

    // Absent records keep offset 0: the flags say they are not there.
    const uint32_t samplerTable = image.Add<MaterialSamplerData>(static_cast<uint32_t>(samplers.size()));
    for (size_t i = 0; i < samplers.size(); ++i) {
        MaterialSamplerData data{};
        if (!bakeSampler(source, *samplers[i], BakeSource::Item(at, "Samplers", i), data)) {
            return false;
        }
        *image.At<MaterialSamplerData>(samplerTable + static_cast<uint32_t>(i * sizeof(data))) = data;
    }
    uint8_t flags = 0;
    uint32_t rasterAt = 0, blendAt = 0, depthAt = 0;
    if (raster != nullptr) {
        MaterialRasterData data{3, 3};
        const std::string key = BakeSource::Key(at, "Raster");
        if (!source.Enum(*raster, key, "Fill", fillNames, data.fillMode) ||
            !source.Enum(*raster, key, "Cull", cullNames, data.cullMode)) {
            return false;
        }
        rasterAt = image.AddCopy(&data, sizeof(data));
        flags |= MaterialPassData::HasRaster;
    }
    if (!blend.empty()) {
        std::vector<MaterialBlendTargetData> targets(blend.size());
        for (size_t i = 0; i < blend.size(); ++i) {
            if (!bakeBlendTarget(source, *blend[i], BakeSource::Item(at, "Blend", i), targets[i])) {
                return false;
            }
        }
        blendAt = image.AddArray(targets);
        flags |= MaterialPassData::HasBlend;
    }
    if (depth != nullptr) {
        MaterialDepthData data{1, 1, 2};
        bool test = true, write = true;
        const std::string key = BakeSource::Key(at, "Depth");
        if (!source.Flag(*depth, key, "Test", test) || !source.Flag(*depth, key, "Write", write) ||
            !source.Enum(*depth, key, "Comparison", comparisonNames, data.comparison)) {
            return false;
        }
        data.depthEnable = test ? 1 : 0;
        data.depthWrite = write ? 1 : 0;
        depthAt = image.AddCopy(&data, sizeof(data));
        flags |= MaterialPassData::HasDepth;
    }

    auto* pass = image.At<MaterialPassData>(record);
    CopyText(pass->name, sizeof(pass->name), name);
    pass->flags = flags;
    CopyText(pass->shaderPath, sizeof(pass->shaderPath), shader);
    pass->mrtGroup = mrt;
    pass->samplerCount = static_cast<uint32_t>(samplers.size());
    pass->blendTargetCount = static_cast<uint32_t>(blend.size());
    pass->fixupCount = 4;
    image.Point(record, &MaterialPassData::samplers, samplerTable);
    image.Point(record, &MaterialPassData::raster, rasterAt);
    image.Point(record, &MaterialPassData::blendTargets, blendAt);
    image.Point(record, &MaterialPassData::depth, depthAt);
    return true;
}

}  // namespace

bool BakeMaterial(const BakeSource& source, ImageWriter& image) {
    std::vector<const FileObjectSubNode*> passes;
    if (!source.Objects(source.Root(), "", "Passes", passes)) {
        return false;
    }
    if (passes.empty() || passes.size() > MaterialData::MaxPasses) {
        return source.Fail("Passes", "needs 1 to 64 passes");
    }
    const uint32_t header = image.Add<MaterialData>();
    const uint32_t table = image.Add<MaterialPassData>(static_cast<uint32_t>(passes.size()));
    image.At<MaterialData>(header)->passCount = static_cast<uint32_t>(passes.size());
    image.At<MaterialData>(header)->fixupCount = 1;
    image.Point(header, &MaterialData::passes, table);
    for (size_t i = 0; i < passes.size(); ++i) {
        if (!bakePass(source, *passes[i], BakeSource::Item("", "Passes", i), image,
                      table + static_cast<uint32_t>(i * sizeof(MaterialPassData)))) {
            return false;
        }
    }
    return true;
}

}  // namespace Talvek::Bake
