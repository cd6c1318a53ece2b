#include "tools/bakers/ShaderBaker.h"

#include <vector>

#include "engine/graphics/resources/ShaderProgramData.h"
#include "tools/bakers/BakeSource.h"

namespace Talvek::Bake {

namespace {

const EnumNames typeNames = {{"Float", 0}, {"Float2", 1}, {"Float3", 2}, {"Float4", 3}, {"Matrix", 4}};
const EnumNames builtInNames = {{"World", 0},          {"View", 1},         {"Projection", 2},
                                {"ProjectionView", 3}, {"ProjectionViewWorld", 4}, {"ITWorld", 5},
                                {"Time", 6},           {"ScreenParams", 7}, {"EyePosition", 8}};

uint32_t builtInType(uint32_t id) {
    return id <= ShaderConstantData::ITWorld ? ShaderConstantData::Matrix4
           : id == ShaderConstantData::Time  ? ShaderConstantData::Float
                                             : ShaderConstantData::Float4;
}

// The std140 base alignment of a member: arrays and four-component or larger types on 16
// bytes, two floats on 8, one float on 4.
uint32_t std140Alignment(uint32_t type, uint32_t count) {
    if (count > 1 || type >= ShaderConstantData::Float3) {
        return 16;
    }
    return type == ShaderConstantData::Float2 ? 8 : 4;
}

struct Constant {
    std::string name;
    bool builtIn = false;
    uint32_t type = 0;
    uint32_t id = 0;
    uint32_t count = 1;
    std::vector<float> value;
};

bool readConstant(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, uint32_t offset,
                  Constant& out) {
    if (!source.Text(node, at, "Name", out.name)) {
        return false;
    }
    if (node["BuiltIn"] != nullptr) {
        out.builtIn = true;
        if (!source.Enum(node, at, "BuiltIn", builtInNames, out.id)) {
            return false;
        }
        if (out.id >= ShaderConstantData::BuiltInCount) {
            return source.Fail(BakeSource::Key(at, "BuiltIn"), "is not a built-in constant");
        }
        out.type = builtInType(out.id);
    } else {
        out.type = ShaderConstantData::TypeCount;
        if (!source.Enum(node, at, "Type", typeNames, out.type) || !source.Unsigned(node, at, "Count", out.count)) {
            return false;
        }
        if (out.type >= ShaderConstantData::TypeCount) {
            return source.Fail(BakeSource::Key(at, "Type"), node["Type"] ? "is not a constant type" : "is missing");
        }
        if (out.count == 0 || out.count > ShaderProgramData::MaxElements) {
            return source.Fail(BakeSource::Key(at, "Count"), "must be 1 to 4096");
        }
        if (!source.NumberList(node, at, "Value", out.value)) {
            return false;
        }
        const size_t floats = ShaderConstantData::ElementSize(out.type) / 4 * size_t{out.count};
        if (!out.value.empty() && out.value.size() != floats) {
            return source.Fail(BakeSource::Key(at, "Value"),
                               "needs " + std::to_string(floats) + " numbers, has " + std::to_string(out.value.size()));
        }
        out.value.resize(floats, 0.0f);
    }
    if (out.count > 1 && out.type != ShaderConstantData::Float4 && out.type != ShaderConstantData::Matrix4) {
        return source.Fail(at, "an array in a uniform block has a 16-byte stride: use Float4 or Matrix elements");
    }
    if (offset % std140Alignment(out.type, out.count) != 0) {
        return source.Fail(at, "starts at byte " + std::to_string(offset) + ", where a std140 block would pad it to " +
                                   std::to_string(std140Alignment(out.type, out.count)) +
                                   " bytes: reorder the constants or add padding");
    }
    return true;
}

}  // namespace

bool BakeShaderProgram(const BakeSource& source, ImageWriter& image) {
    const FileObjectSubNode& root = source.Root();
    std::string vertex, fragment;
    uint32_t vertexBuffer = 0, fragmentBuffer = 0;
    std::vector<const FileObjectSubNode*> buffers;
    if (!source.Text(root, "", "Vertex", vertex) || !source.Text(root, "", "Fragment", fragment) ||
        !source.Unsigned(root, "", "VertexBuffer", vertexBuffer) ||
        !source.Unsigned(root, "", "FragmentBuffer", fragmentBuffer) || !source.Objects(root, "", "Buffers", buffers)) {
        return false;
    }
    if (vertex.size() >= ShaderProgramData::PathSize || fragment.size() >= ShaderProgramData::PathSize) {
        return source.Fail(vertex.size() >= ShaderProgramData::PathSize ? "Vertex" : "Fragment",
                           "is longer than 127 characters");
    }
    if (buffers.size() > ShaderProgramData::MaxBuffers) {
        return source.Fail("Buffers", "has more than 14 buffers");
    }
    if (!buffers.empty() && (vertexBuffer >= buffers.size() || fragmentBuffer >= buffers.size())) {
        return source.Fail(vertexBuffer >= buffers.size() ? "VertexBuffer" : "FragmentBuffer",
                           "names a buffer that is not declared");
    }

    const uint32_t header = image.Add<ShaderProgramData>();
    CopyText(image.At<ShaderProgramData>(header)->vertexPath, ShaderProgramData::PathSize, vertex);
    CopyText(image.At<ShaderProgramData>(header)->fragmentPath, ShaderProgramData::PathSize, fragment);
    {
        auto* h = image.At<ShaderProgramData>(header);
        h->vertexBuffer = vertexBuffer;
        h->fragmentBuffer = fragmentBuffer;
        h->bufferCount = static_cast<uint32_t>(buffers.size());
        h->fixupCount = 1;
    }
    const uint32_t table = image.Add<ShaderBufferData>(static_cast<uint32_t>(buffers.size()));
    image.Point(header, &ShaderProgramData::buffers, table);

    for (size_t b = 0; b < buffers.size(); ++b) {
        const std::string at = BakeSource::Item("", "Buffers", b);
        std::string name;
        std::vector<const FileObjectSubNode*> constantNodes;
        if (!source.OptionalText(*buffers[b], at, "Name", name) ||
            !source.Objects(*buffers[b], at, "Constants", constantNodes)) {
            return false;
        }
        std::vector<Constant> constants(constantNodes.size());
        uint32_t bytes = 0;
        for (size_t c = 0; c < constants.size(); ++c) {
            if (!readConstant(source, *constantNodes[c], BakeSource::Item(at, "Constants", c), bytes, constants[c])) {
                return false;
            }
            bytes += ShaderConstantData::ElementSize(constants[c].type) * constants[c].count;
        }
        if (bytes % 16 != 0 || bytes > ShaderProgramData::MaxBufferBytes) {
            return source.Fail(at, "packs " + std::to_string(bytes) +
                                       " bytes: a buffer holds a multiple of 16 bytes, at most 65536");
        }
        const uint32_t record = table + static_cast<uint32_t>(b * sizeof(ShaderBufferData));
        CopyText(image.At<ShaderBufferData>(record)->name, 64, name);
        image.At<ShaderBufferData>(record)->constantCount = static_cast<uint32_t>(constants.size());
        image.At<ShaderBufferData>(record)->fixupCount = 1;
        const uint32_t constantTable = image.Add<ShaderConstantData>(static_cast<uint32_t>(constants.size()));
        image.Point(record, &ShaderBufferData::constants, constantTable);
        for (size_t c = 0; c < constants.size(); ++c) {
            const uint32_t slot = constantTable + static_cast<uint32_t>(c * sizeof(ShaderConstantData));
            const uint32_t value = image.AddArray(constants[c].value);
            auto* constant = image.At<ShaderConstantData>(slot);
            CopyText(constant->name, 64, constants[c].name);
            constant->flags = constants[c].builtIn ? ShaderConstantData::BuiltInFlag : 0;
            constant->type = constants[c].type;
            constant->builtIn = constants[c].id;
            constant->elementCount = constants[c].count;
            constant->fixupCount = 1;
            image.Point(slot, &ShaderConstantData::value, value);
        }
    }
    return true;
}

}  // namespace Talvek::Bake
