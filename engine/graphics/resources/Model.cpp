#include "engine/graphics/resources/Model.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/animation/AnimationController.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/IndexBuffer.h"
#include "engine/graphics/device/PerSystemShare.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/graphics/device/VertexFormat.h"
#include "engine/graphics/device/VertexShader.h"

namespace Talvek {

std::atomic<uint32_t> Model::formatCount_{0};

namespace {

// The static and skinned vertex formats of one graphics system, shared by its models. Never
// across systems: each is a GL context of its own, and a format's vertex array made in one
// context is no array, or another one, in the next (a model drawn through it reads its
// vertices through the wrong bindings, past the end of its buffers).
struct SystemFormats {
    VertexFormat* statics = nullptr;
    VertexFormat* skinned = nullptr;
};

void makeFormat(GraphicsSystem* graphics, VertexFormat*& format, bool skinned);

PerSystemShare<SystemFormats>& systemFormats() {
    static PerSystemShare<SystemFormats> share;
    return share;
}

}  // namespace

Model::Model(GraphicsSystem* graphics, MaterialCache* materials) : graphics_(graphics), materials_(materials) {}

Model::~Model() { Deinit(); }

bool Model::InitFile(const DataLocation& location) {
    if (location.Invalid()) {
        return false;
    }
    if (!image_.Load(location) || !ModelData::Fixup(image_)) {
        image_.Free();
        return false;
    }
    if (!counted_) {
        formatCount_.fetch_add(1);
        counted_ = true;
        if (graphics_ != nullptr) {
            systemFormats().Acquire(graphics_, [](GraphicsSystem* graphics, SystemFormats& formats) {
                makeFormat(graphics, formats.statics, false);
                makeFormat(graphics, formats.skinned, true);
            });
        }
    }
    buildTables_();
    return true;
}

void Model::buildTables_() {
    const ModelData* model = data_();
    animationNames_.Clear();
    for (unsigned i = 0; i < model->animationCount; ++i) {
        const std::string name = Animation(i).name;
        auto* entry = animationNames_.Find(name);
        if (entry == nullptr) {
            entry = animationNames_.Insert(name, {});
        }
        entry->value.push_back(i);
    }
    boneNames_.assign(model->skeletonCount, BoneNameTable(60));
    for (unsigned s = 0; s < model->skeletonCount; ++s) {
        const SkeletonData& skeleton = Skeleton(s);
        for (unsigned b = 0; b < skeleton.boneCount; ++b) {
            // A later bone of the same name replaces the earlier one.
            const std::string name = skeleton.bones.Get()[b].name;
            if (auto* entry = boneNames_[s].Find(name)) {
                entry->value = b;
            } else {
                boneNames_[s].Insert(name, b);
            }
        }
    }
}

AABB Model::BoundingBox() const {
    if (image_.Empty()) {
        return AABB();
    }
    return AABB(data_()->corner1, data_()->corner2);
}

unsigned Model::BoneId(const std::string& name, unsigned skeleton) const {
    if (skeleton >= boneNames_.size()) {
        return NoBone;
    }
    const auto* entry = boneNames_[skeleton].Find(name);
    return entry != nullptr ? entry->value : NoBone;
}

void Model::CreateAnimationController(AnimationController*& out) {
    if (SkeletonCount() > 0) {
        out = new AnimationController(this);
    }
}

void Model::DestroyAnimationController(AnimationController*& controller) {
    delete controller;
    controller = nullptr;
}

void Model::WriteSkinning(uint8_t* buffer, unsigned bufferBytes, const Matrix& projectionView, const Matrix& world,
                          const Matrix* joints, unsigned jointCount, const SkinData* skin) {
    constexpr unsigned matrixBytes = sizeof(Matrix);
    if (bufferBytes < 2 * matrixBytes) {
        return;
    }
    const Matrix pvw = projectionView * world;
    const Matrix itWorld = world.AffineInversed().Transposed();
    std::memcpy(buffer, &pvw, matrixBytes);
    std::memcpy(buffer + matrixBytes, &itWorld, matrixBytes);
    // The joints go only as far as the buffer reaches.
    const unsigned room = (bufferBytes - 2 * matrixBytes) / matrixBytes;
    const unsigned count = std::min(jointCount, room);
    auto* out = reinterpret_cast<Matrix*>(buffer + 2 * matrixBytes);
    std::memcpy(static_cast<void*>(out), joints, size_t{count} * matrixBytes);
    if (skin == nullptr) {
        return;
    }
    const SkinEntryData* entries = skin->entries.Get();
    for (unsigned i = 0; i < skin->entryCount; ++i) {
        const unsigned joint = entries[i].joint;
        if (joint >= count) {
            continue;
        }
        Matrix bind;
        std::memcpy(static_cast<void*>(&bind), &entries[i].bind, matrixBytes);
        Matrix current;
        std::memcpy(static_cast<void*>(&current), &out[joint], matrixBytes);
        const Matrix posed = current * bind;
        std::memcpy(static_cast<void*>(&out[joint]), &posed, matrixBytes);
    }
}

}  // namespace Talvek

namespace Talvek {

namespace {

// Creates a vertex format of the elements and applies it against the signature shader of
// its kind, which is loaded for that alone.
void makeFormat(GraphicsSystem* graphics, VertexFormat*& format, bool skinned) {
    graphics->CreateVertexFormat(format);
    format->Clear();
    format->AddAttribute(Gpu::SemanticPosition, 0, Gpu::FormatRGB32Float);
    format->AddAttribute(Gpu::SemanticTexcoord, 0, Gpu::FormatRG32Float);
    format->AddAttribute(Gpu::SemanticTexcoord, 1, Gpu::FormatRGB32Float);
    format->AddAttribute(Gpu::SemanticTexcoord, 2, Gpu::FormatRGB32Float);
    format->AddAttribute(Gpu::SemanticTexcoord, 3, Gpu::FormatRGB32Float);
    if (skinned) {
        format->AddAttribute(Gpu::SemanticTexcoord, 4, Gpu::FormatRGBA8Uint);
        format->AddAttribute(Gpu::SemanticTexcoord, 5, Gpu::FormatRGBA32Float);
    }
    VertexShader* shader = nullptr;
    graphics->CreateVertexShader(shader);
    // The shader only gives the layout its input signature; a refused one is reported by the GPU layer.
    (void)shader->Init(DataLocation(skinned ? "Shaders/DefaultModelDynamic.vs" : "Shaders/DefaultModelStatic.vs"));
    format->Apply(shader);
    shader->Deinit();
    graphics->DestroyVertexShader(shader);
}

// The interleaved vertices of a mesh record in the static or skinned layout.
std::vector<unsigned char> interleave(const MeshData& mesh) {
    const bool skinned = mesh.IsSkinned();
    const unsigned size = skinned ? Model::SkinnedVertexSize : Model::StaticVertexSize;
    std::vector<unsigned char> out(size_t{mesh.vertexCount} * size);
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
        unsigned char* at = out.data() + size_t{v} * size;
        std::memcpy(at, &mesh.positions.Get()[v], 12);
        std::memcpy(at + 12, &mesh.uvs.Get()[v], 8);
        std::memcpy(at + 20, &mesh.normals.Get()[v], 12);
        std::memcpy(at + 32, &mesh.tangents.Get()[v], 12);
        std::memcpy(at + 44, &mesh.binormals.Get()[v], 12);
        if (skinned) {
            for (int j = 0; j < 4; ++j) {
                at[56 + j] = static_cast<unsigned char>(mesh.jointIndices.Get()[v * 4 + j] & 0xFF);
            }
            std::memcpy(at + 60, &mesh.jointWeights.Get()[v], 16);
        }
    }
    return out;
}

}  // namespace

bool Model::Init(const DataLocation& location) { return InitFile(location) && InitGPUThreaded(); }

bool Model::InitImmediate(const DataLocation& location) { return InitFile(location) && InitGPUImmediate(); }

bool Model::InitGPUThreaded() { return initGPU_(false); }

bool Model::InitGPUImmediate() { return initGPU_(true); }

bool Model::initGPU_(bool immediate) {
    if (image_.Empty()) {
        return false;
    }
    const SystemFormats* formats = systemFormats().Find(graphics_);   // taken by InitFile
    if (formats == nullptr) {
        return false;
    }
    const ModelData* model = data_();
    for (unsigned m = 0; m < model->meshCount; ++m) {
        const MeshData& record = model->meshes.Get()[m];
        Mesh mesh;
        mesh.data = &record;
        mesh.vertexSize = record.IsSkinned() ? SkinnedVertexSize : StaticVertexSize;
        mesh.format = record.IsSkinned() ? formats->skinned : formats->statics;
        mesh.indexCount = record.indexCount;
        std::vector<unsigned char> vertices = interleave(record);
        graphics_->CreateVertexBuffer(mesh.vertexBuffer);
        if (!mesh.vertexBuffer->Init(vertices.data(), static_cast<unsigned>(vertices.size()), false)) {
            graphics_->DestroyVertexBuffer(mesh.vertexBuffer);
            Log::Error("%s: the vertex buffer of mesh %u could not be made", image_.Name().c_str(), m);
            Deinit();
            return false;
        }
        graphics_->CreateIndexBuffer(mesh.indexBuffer);
        if (!mesh.indexBuffer->Init(record.indices.Get(), record.indexCount * 4, Gpu::FormatR32Uint, false)) {
            graphics_->DestroyIndexBuffer(mesh.indexBuffer);
            mesh.vertexBuffer->Deinit();
            graphics_->DestroyVertexBuffer(mesh.vertexBuffer);
            Log::Error("%s: the index buffer of mesh %u could not be made", image_.Name().c_str(), m);
            Deinit();
            return false;
        }
        if (materials_ != nullptr) {
            mesh.material = immediate ? materials_->LoadImmediate(record.materialPath)
                                      : materials_->Load(record.materialPath);
        }
        meshes_.push_back(mesh);
    }
    return true;
}

void Model::Deinit() {
    for (Mesh& mesh : meshes_) {
        mesh.vertexBuffer->Deinit();
        graphics_->DestroyVertexBuffer(mesh.vertexBuffer);
        mesh.indexBuffer->Deinit();
        graphics_->DestroyIndexBuffer(mesh.indexBuffer);
    }
    meshes_.clear();
    if (counted_) {
        counted_ = false;
        formatCount_.fetch_sub(1);
        // The system's last model that read a file takes the system's formats with it.
        if (graphics_ != nullptr) {
            systemFormats().Release(graphics_, [](GraphicsSystem* graphics, SystemFormats& formats) {
                graphics->DestroyVertexFormat(formats.statics);
                graphics->DestroyVertexFormat(formats.skinned);
            });
        }
    }
    animationNames_.Clear();
    boneNames_.clear();
    image_.Free();
}

void Model::drawVertices_(GraphicsSystem* graphics, const Mesh& mesh) {
    mesh.vertexBuffer->Set(mesh.vertexSize);
    mesh.indexBuffer->Set(0);
    graphics->DrawIndexed(mesh.format, 4, mesh.indexCount, 0, 0);
}

void Model::DrawMeshVertices(unsigned mesh) {
    if (mesh < meshes_.size()) {
        drawVertices_(graphics_, meshes_[mesh]);
    }
}

void Model::MeshRenderer::DrawStatic(RenderObject& object) {
    graphics->World(object.world);
    Material* material = object.material.Get();
    if (material != nullptr && object.pass < material->PassCount()) {
        if (ShaderProgram* program = material->Shader(object.pass).Get()) {
            program->Update();
        }
    }
    if (!callback.Empty()) {
        callback(&object);
    }
    drawVertices_(graphics, *mesh);
}

void Model::SkinnedMeshRenderer::DrawSkinned(RenderObject& object) {
    // A skinned mesh is never drawn with a default material or program.
    Material* material = object.material.Get();
    if (!object.material.Loaded() || material == nullptr || object.pass >= material->PassCount()) {
        return;
    }
    const auto& shader = material->Shader(object.pass);
    ShaderProgram* program = shader.Get();
    if (!shader.Loaded() || program == nullptr || program->BufferCount() == 0) {
        return;
    }
    graphics->World(object.world);
    program->Update();
    void* mapped = nullptr;
    program->Map(mapped, 0);
    if (mapped != nullptr) {
        program->UpdateConstants(mapped, 0);
        WriteSkinning(static_cast<uint8_t*>(mapped), program->BufferSize(0), graphics->ProjectionView(), object.world,
                      joints, jointCount, skin);
        program->Unmap(0);
    }
    if (!callback.Empty()) {
        callback(&object);
    }
    drawVertices_(graphics, *mesh);
}

bool Model::DrawsSkinned(const RenderObject& object) {
    using Callback = RenderObject::DrawCallback;
    return object.callback.StubFunction() ==
           Callback::FromMethod<SkinnedMeshRenderer, &SkinnedMeshRenderer::DrawSkinned>(nullptr).StubFunction();
}

void Model::Draw(RenderQueue* queue, const Matrix& world, unsigned char layer, unsigned cameraId,
                 std::vector<MeshRenderer*>* renderers, const MaterialHandle* material) {
    queue_(queue, nullptr, world, layer, cameraId, renderers, material);
}

void Model::Draw(RenderQueue* queue, AnimationController* controller, const Matrix& world, unsigned char layer,
                 unsigned cameraId, std::vector<MeshRenderer*>* renderers, const MaterialHandle* material) {
    // One copy of each skeleton's pose per frame: the main thread draws the pose of the frame
    // that queued it, whatever the controller does meanwhile.
    std::vector<const Matrix*> poses(SkeletonCount(), nullptr);
    for (unsigned s = 0; controller != nullptr && s < poses.size(); ++s) {
        const std::vector<Matrix>& joints = controller->JointMatrices(s);
        void* block = queue->Allocator().Allocate(static_cast<uint32_t>(joints.size() * sizeof(Matrix)));
        if (block != nullptr) {
            std::memcpy(block, static_cast<const void*>(joints.data()), joints.size() * sizeof(Matrix));
            poses[s] = static_cast<const Matrix*>(block);
        }
    }
    queue_(queue, &poses, world, layer, cameraId, renderers, material);
}

void Model::queue_(RenderQueue* queue, const std::vector<const Matrix*>* poses, const Matrix& world,
                   unsigned char layer, unsigned cameraId, std::vector<MeshRenderer*>* renderers,
                   const MaterialHandle* material) {
    using Callback = RenderObject::DrawCallback;
    if (renderers != nullptr) {
        renderers->clear();
    }
    for (const Mesh& mesh : meshes_) {
        const bool skinned = poses != nullptr && mesh.data->IsSkinned();
        const Matrix* pose = skinned ? (*poses)[mesh.data->skeleton] : nullptr;
        if (skinned && pose == nullptr) {
            continue;
        }
        void* block = queue->Allocator().Allocate(skinned ? sizeof(SkinnedMeshRenderer) : sizeof(MeshRenderer));
        if (block == nullptr) {
            continue;
        }
        MeshRenderer* renderer;
        Callback callback;
        if (skinned) {
            auto* skinnedRenderer = new (block) SkinnedMeshRenderer();
            skinnedRenderer->joints = pose;
            skinnedRenderer->skin = mesh.data->skin.Get();
            skinnedRenderer->jointCount = Skeleton(mesh.data->skeleton).boneCount;
            skinnedRenderer->skeleton = mesh.data->skeleton;
            callback = Callback::FromMethod<SkinnedMeshRenderer, &SkinnedMeshRenderer::DrawSkinned>(skinnedRenderer);
            renderer = skinnedRenderer;
        } else {
            renderer = new (block) MeshRenderer();
            callback = Callback::FromMethod<MeshRenderer, &MeshRenderer::DrawStatic>(renderer);
        }
        renderer->graphics = graphics_;
        renderer->mesh = &mesh;
        RenderObject object;
        RenderObject::Create(object, layer, world, material != nullptr ? *material : mesh.material, callback);
        queue->AddRenderObject(object, cameraId);
        if (renderers != nullptr) {
            renderers->push_back(renderer);
        }
    }
}

void Model::DrawMesh(unsigned mesh, Material* material) {
    if (mesh >= meshes_.size()) {
        return;
    }
    Material* use = material != nullptr ? material : meshes_[mesh].material.Get();
    if (use == nullptr) {
        return;
    }
    for (unsigned p = 0; p < use->PassCount(); ++p) {
        use->Begin(p);
        use->Update(p);
        DrawMeshVertices(mesh);
        use->End(p);
    }
}

void Model::Draw() {
    for (unsigned m = 0; m < meshes_.size(); ++m) {
        DrawMesh(m);
    }
}

void Model::Draw(AnimationController* controller) {
    for (unsigned m = 0; m < meshes_.size(); ++m) {
        const Mesh& mesh = meshes_[m];
        Material* material = mesh.material.Get();
        if (!mesh.data->IsSkinned() || controller == nullptr || material == nullptr) {
            DrawMesh(m);
            continue;
        }
        // The queued skinned draw, run at once with the controller's pose and the current world.
        SkinnedMeshRenderer renderer;
        renderer.graphics = graphics_;
        renderer.mesh = &mesh;
        renderer.joints = controller->JointMatrices(mesh.data->skeleton).data();
        renderer.jointCount = Skeleton(mesh.data->skeleton).boneCount;
        renderer.skin = mesh.data->skin.Get();
        renderer.skeleton = mesh.data->skeleton;
        RenderObject object;
        RenderObject::Create(object, 0, graphics_->World(), mesh.material, {});
        for (unsigned p = 0; p < material->PassCount(); ++p) {
            object.pass = p;
            material->Begin(p);
            renderer.DrawSkinned(object);
            material->End(p);
        }
    }
}

}  // namespace Talvek
