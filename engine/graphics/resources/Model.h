// A set of static or skinned meshes loaded from a baked ".sbm" file, each with its vertex and
// index buffers and a material from the material cache, plus the skeletons and animations
// that animation controllers play and the model's bounding box.
// Threads: InitFile may run on a pool worker (it touches only the model and the count of
// models using the shared vertex formats); the GPU step, the immediate draws, the mesh
// callbacks and Deinit run on the main thread; the queued Draw runs on the update thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/AnimatedModel.h"
#include "engine/foundation/math/AABB.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/templates/DelegateEx.h"
#include "engine/foundation/templates/HashTable.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/ModelData.h"

namespace Talvek {

class AnimationController;
class DataLocation;
class RenderQueue;
struct RenderObject;
class GraphicsSystem;
class IndexBuffer;
class Material;
class VertexBuffer;
class VertexFormat;

class Model : public AnimatedModel {
public:
    using MaterialHandle = ResourceCache<Material, MaterialTask>::Handle;
    using BoneNameTable = HashTable<std::string, unsigned>;

    static constexpr unsigned StaticVertexSize = 56;
    static constexpr unsigned SkinnedVertexSize = 76;

    struct Mesh {
        VertexBuffer* vertexBuffer = nullptr;
        IndexBuffer* indexBuffer = nullptr;
        MaterialHandle material;
        VertexFormat* format = nullptr;
        uint32_t indexCount = 0;
        unsigned vertexSize = StaticVertexSize;
        const MeshData* data = nullptr;   // its record in the baked image
    };

    // The per-frame record of one queued mesh, in the render queue's fill-side allocator; its
    // callback draws the mesh on the main thread. An owner may set callback, which runs with
    // the object just before the mesh is drawn.
    struct MeshRenderer {
        GraphicsSystem* graphics = nullptr;
        const Mesh* mesh = nullptr;
        DelegateEx<RenderObject*, void> callback;

        // Sets the world matrix, updates the pass's program and draws the mesh.
        void DrawStatic(RenderObject& object);
    };
    // A skinned mesh's record: the copy of its skeleton's joint matrices of the frame it was
    // queued in, and its skin.
    struct SkinnedMeshRenderer : MeshRenderer {
        const Matrix* joints = nullptr;
        const SkinData* skin = nullptr;
        uint32_t jointCount = 0;
        uint32_t skeleton = 0;

        // Draws nothing until the material and the pass's program have loaded; then writes
        // the skinning block into the program's first buffer and draws the mesh.
        void DrawSkinned(RenderObject& object);
    };

    Model(GraphicsSystem* graphics, MaterialCache* materials);
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // InitFile, then the GPU step; false when either fails.
    [[nodiscard]] bool Init(const DataLocation& location);
    [[nodiscard]] bool InitImmediate(const DataLocation& location);
    // Copies the file, validates and fixes it up, builds the animation and bone name tables.
    // False (logged with the file and the fault) for a missing or damaged file.
    [[nodiscard]] bool InitFile(const DataLocation& location);
    // Creates the meshes' buffers and asks for their materials (Load, or LoadImmediate).
    // False, after Deinit, when a buffer cannot be made.
    [[nodiscard]] bool InitGPUThreaded();
    [[nodiscard]] bool InitGPUImmediate();
    // Frees the buffers and the baked image; the materials stay in their cache.
    void Deinit();

    unsigned MeshCount() const { return image_.Empty() ? 0 : data_()->meshCount; }
    const std::vector<Mesh>& Meshes() const { return meshes_; }
    // The two corners of the file's box, each axis's smaller value as the minimum.
    AABB BoundingBox() const;
    // The bone's index in the skeleton, or NoBone for an unknown name or skeleton.
    unsigned BoneId(const std::string& name, unsigned skeleton) const override;

    // The baked model, or null before InitFile.
    const ModelData* Data() const { return image_.Empty() ? nullptr : data_(); }
    const SkeletonData& Skeleton(unsigned i) const override { return data_()->skeletons.Get()[i]; }
    const AnimationData& Animation(unsigned i) const override { return data_()->animations.Get()[i]; }
    unsigned SkeletonCount() const override { return image_.Empty() ? 0 : data_()->skeletonCount; }
    unsigned AnimationCount() const override { return image_.Empty() ? 0 : data_()->animationCount; }
    const AnimationNameTable& AnimationNames() const override { return animationNames_; }
    const BoneNameTable& BoneNames(unsigned skeleton) const { return boneNames_[skeleton]; }

    // Queues one render object per mesh for the camera in its rest pose (update thread). When
    // renderers is given it is emptied and receives each queued mesh's record in mesh order;
    // material, when given, replaces every mesh's own. A mesh whose record the queue's
    // allocator refuses is left out of the frame.
    void Draw(RenderQueue* queue, const Matrix& world, unsigned char layer, unsigned cameraId,
              std::vector<MeshRenderer*>* renderers, const MaterialHandle* material);
    // The same with the controller's pose: each skeleton's joint matrices are copied into the
    // allocator once, and skinned meshes draw with that copy; a skeleton whose copy is refused
    // leaves its meshes out.
    void Draw(RenderQueue* queue, AnimationController* controller, const Matrix& world, unsigned char layer,
              unsigned cameraId, std::vector<MeshRenderer*>* renderers, const MaterialHandle* material);

    // Draws a mesh at once with whatever material the caller has bound (main thread).
    void DrawMeshVertices(unsigned mesh);
    // Draws a mesh once per pass of the material (the mesh's own when null), main thread.
    void DrawMesh(unsigned mesh, Material* material = nullptr);
    // Draws every mesh with its own material, main thread.
    void Draw();
    // Draws every mesh posed by the controller (skinned meshes) at once, main thread.
    void Draw(AnimationController* controller);

    // A new controller for a model with skeletons; out stays as it was otherwise.
    void CreateAnimationController(AnimationController*& out);
    void DestroyAnimationController(AnimationController*& controller);

    // Writes a skinned mesh's constant buffer start: projection-view-world, the transpose of
    // the world's inverse, then the skeleton's joint matrices each times its skin entry's bind
    // matrix. Only as many joints as the buffer holds from byte 128 are written, and skin
    // entries naming a joint beyond the skeleton are skipped.
    static void WriteSkinning(uint8_t* buffer, unsigned bufferBytes, const Matrix& projectionView, const Matrix& world,
                              const Matrix* joints, unsigned jointCount, const SkinData* skin);

    // True when the queued object draws a skinned mesh, whose joints sit in its program's first
    // buffer (a refill of that buffer with the program's own values drops them).
    static bool DrawsSkinned(const RenderObject& object);

    // Models that read a file and are not deinitialised (they share the vertex formats).
    static uint32_t FormatCount() { return formatCount_.load(); }

private:
    ModelData* data_() const { return reinterpret_cast<ModelData*>(image_.Data()); }
    bool initGPU_(bool immediate);
    void queue_(RenderQueue* queue, const std::vector<const Matrix*>* poses, const Matrix& world, unsigned char layer,
                unsigned cameraId, std::vector<MeshRenderer*>* renderers, const MaterialHandle* material);
    static void drawVertices_(GraphicsSystem* graphics, const Mesh& mesh);
    void buildTables_();

    GraphicsSystem* graphics_;
    MaterialCache* materials_;
    BakedImage image_;
    std::vector<Mesh> meshes_;
    AnimationNameTable animationNames_{10};
    std::vector<BoneNameTable> boneNames_;
    bool counted_ = false;

    static std::atomic<uint32_t> formatCount_;
};

}  // namespace Talvek
