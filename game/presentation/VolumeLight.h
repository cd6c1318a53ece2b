// The base of the lights that draw a model as their volume (point, box, projector), so
// that only the pixels the volume covers are shaded: it loads the volume model and the
// light material on the thread pool, says when both are ready, binds the lit camera's
// G-buffer, writes the volume's projection into buffer 0 and draws the model's meshes.
// Threads: as Light.
#pragma once

#include <string>

#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/ModelCache.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "game/presentation/Light.h"
#include "game/presentation/LightConstants.h"

namespace Quillmoor {

class VolumeLight : public Light {
public:
    VolumeLight(Talvek::ModelCache* models, Talvek::MaterialCache* materials, std::string modelPath,
                std::string materialPath)
        : models_(models), materials_(materials), modelPath_(std::move(modelPath)),
          materialPath_(std::move(materialPath)) {}

    void Load() override;
    void Unload() override;

protected:
    // Model, material and its program loaded, a lit camera set (main thread).
    bool ready_() const;
    // Binds G-buffer targets 0 .. count - 1 of the lit camera to samplers 0 .. count - 1.
    void bindGBuffer_(unsigned count);
    // Buffer 0 bytes 0-63: the lit camera's view-projection times the volume's matrix.
    void writeVolume_(const Talvek::Matrix& volume);
    // The light material's pass 0 program (ready_ holds).
    Talvek::ShaderProgram* program_() const;
    Talvek::Material* material_() const { return materialHandle_.Get(); }
    // Maps buffer 1, lets fill write it through a LightConstants, unmaps.
    template <class Fill>
    void writeLight_(Fill fill);
    // Draws every mesh of the model with the material's pass 0.
    void drawVolume_();

private:
    Talvek::ModelCache* models_;
    Talvek::MaterialCache* materials_;
    std::string modelPath_;
    std::string materialPath_;
    Talvek::ModelCache::Handle model_;
    Talvek::MaterialCache::Handle materialHandle_;
};

template <class Fill>
void VolumeLight::writeLight_(Fill fill) {
    Talvek::ShaderProgram* program = program_();
    void* mapped = nullptr;
    program->Map(mapped, 1);
    if (mapped != nullptr) {
        LightConstants out(mapped);
        fill(out);
        program->Unmap(1);
    }
}

}  // namespace Quillmoor
