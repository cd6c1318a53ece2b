/*
 * Draws a light's volume model with its material, as steps that a derived light calls in turn.
 * Load requests both resources, and ready_ tells when they can be used. The steps after it fetch
 * the material, program and model without testing them, so ready_ must hold first; then the
 * G-buffer is bound and the constants are written before drawVolume_ issues the meshes.
 */
#include "game/presentation/VolumeLight.h"

#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/Model.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

void VolumeLight::Load() {
    if (models_ != nullptr) {
        model_ = models_->Load(modelPath_);
    }
    if (materials_ != nullptr) {
        materialHandle_ = materials_->Load(materialPath_);
    }
}

void VolumeLight::Unload() {
    if (materialHandle_.Valid()) {
        materialHandle_.Cache()->Unload(materialHandle_);
    }
    if (model_.Valid()) {
        model_.Cache()->Unload(model_);
    }
}

bool VolumeLight::ready_() const {
    return model_.Loaded() && model_.Get() != nullptr && LightManager::Ready(materialHandle_) &&
           LightManager::Instance().Camera() != nullptr;
}

Talvek::ShaderProgram* VolumeLight::program_() const { return materialHandle_.Get()->Shader(0).Get(); }

void VolumeLight::bindGBuffer_(unsigned count) {
    const LightManager& manager = LightManager::Instance();
    for (unsigned t = 0; t < count; ++t) {
        LightManager::Bind(material_(), t, manager.Target(t));
    }
}

void VolumeLight::writeVolume_(const Talvek::Matrix& volume) {
    Talvek::ShaderProgram* program = program_();
    void* mapped = nullptr;
    program->Map(mapped, 0);
    // A failed mapping leaves the pointer null; the buffer is then neither written nor unmapped.
    if (mapped != nullptr) {
        // The volume's matrix applies first, so one product takes a model vertex straight to the
        // lit camera's clip space.
        LightConstants(mapped).Put(0, LightManager::Instance().ViewProjection() * volume);
        program->Unmap(0);
    }
}

void VolumeLight::drawVolume_() {
    Talvek::Material* material = material_();
    Talvek::Model* model = model_.Get();
    material->Begin(0);
    for (unsigned mesh = 0; mesh < model->MeshCount(); ++mesh) {
        model->DrawMeshVertices(mesh);
    }
    material->End(0);
}

}  // namespace Quillmoor
