#include "engine/graphics/resources/Material.h"

#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/device/BlendState.h"
#include "engine/graphics/device/DepthState.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/RasterState.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/device/SamplerState.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "engine/graphics/device/Texture.h"

namespace Talvek {

std::atomic<uint32_t> Material::idCounter_{0};
uint32_t Material::materialCount_ = 0;
Material::DefaultStates_ Material::defaultStates_;

namespace {

using TextureHandle = Material::TextureHandle;

void bindCachedVertex(void* source, VertexShader* shader, unsigned slot) {
    if (Texture* texture = static_cast<TextureHandle*>(source)->Get()) {
        texture->Bind(shader, slot);
    }
}
void bindCachedFragment(void* source, FragmentShader* shader, unsigned slot) {
    if (Texture* texture = static_cast<TextureHandle*>(source)->Get()) {
        texture->Bind(shader, slot);
    }
}
void releaseCached(void* source, Material*) { delete static_cast<TextureHandle*>(source); }

template <class Source>
void bindDirectVertex(void* source, VertexShader* shader, unsigned slot) {
    static_cast<Source*>(source)->Bind(shader, slot);
}
template <class Source>
void bindDirectFragment(void* source, FragmentShader* shader, unsigned slot) {
    static_cast<Source*>(source)->Bind(shader, slot);
}

}  // namespace

void Material::Sampler::release_() {
    if (releaser_ != nullptr) {
        releaser_(source_, pass_ != nullptr ? pass_->material_ : nullptr);
    }
    source_ = nullptr;
    vertexBinder_ = nullptr;
    fragmentBinder_ = nullptr;
    releaser_ = nullptr;
}

void Material::Sampler::Texture(Talvek::Texture* texture) {
    release_();
    source_ = texture;
    vertexBinder_ = &bindDirectVertex<Talvek::Texture>;
    fragmentBinder_ = &bindDirectFragment<Talvek::Texture>;
}

void Material::Sampler::RenderTarget(Talvek::RenderTarget* target) {
    release_();
    source_ = target;
    vertexBinder_ = &bindDirectVertex<Talvek::RenderTarget>;
    fragmentBinder_ = &bindDirectFragment<Talvek::RenderTarget>;
}

void Material::Sampler::ClearTexture() { release_(); }

Material::Material(GraphicsSystem* graphics, Talvek::TextureCache* textures, Talvek::ShaderCache* shaders)
    : graphics_(graphics), textures_(textures), shaders_(shaders) {
    // The counter wraps below 2^30 - 1, so ids fit the sort key's 30 bits.
    uint32_t id = idCounter_.load(std::memory_order_relaxed);
    while (!idCounter_.compare_exchange_weak(id, (id + 1) % IdLimit, std::memory_order_relaxed)) {
    }
    id_ = id;
}

Material::~Material() { Deinit(); }

bool Material::Init(const DataLocation& location) { return InitFile(location) && InitGPUThreaded(); }

bool Material::InitImmediate(const DataLocation& location) { return InitFile(location) && InitGPUImmediate(); }

bool Material::InitFile(const DataLocation& location) {
    if (location.Invalid()) {
        return false;
    }
    if (!image_.Load(location) || !MaterialData::Fixup(image_)) {
        image_.Free();
        return false;
    }
    return true;
}

bool Material::InitGPUThreaded() { return initGPU_(false); }

bool Material::InitGPUImmediate() { return initGPU_(true); }

bool Material::initGPU_(bool immediate) {
    if (image_.Empty() || gpuReady_) {
        return !image_.Empty();
    }
    const MaterialData* data = data_();
    passes_.resize(data->passCount);
    for (unsigned p = 0; p < data->passCount; ++p) {
        const MaterialPassData& record = data->passes.Get()[p];
        Pass& pass = passes_[p];
        pass.material_ = this;
        if (record.flags & MaterialPassData::HasBlend) {
            graphics_->CreateBlendState(pass.blend_);
            pass.blend_->Independent(record.blendTargetCount > 1);
            for (unsigned t = 0; t < record.blendTargetCount; ++t) {
                const MaterialBlendTargetData& target = record.blendTargets.Get()[t];
                pass.blend_->BlendEnabled(target.enable != 0, t);
                pass.blend_->SrcBlend(target.srcBlend, t);
                pass.blend_->DstBlend(target.destBlend, t);
                pass.blend_->BlendOperation(target.blendOp, t);
                pass.blend_->AlphaSrcBlend(target.srcBlendAlpha, t);
                pass.blend_->AlphaDstBlend(target.destBlendAlpha, t);
                pass.blend_->AlphaBlendOperation(target.blendOpAlpha, t);
                alphaBlending_ = alphaBlending_ || target.enable != 0;
            }
            pass.blend_->Apply();
        }
        if (record.flags & MaterialPassData::HasDepth) {
            graphics_->CreateDepthState(pass.depth_);
            pass.depth_->DepthEnabled(record.depth->depthEnable != 0);
            pass.depth_->DepthWriteEnabled(record.depth->depthWrite != 0);
            pass.depth_->DepthFunction(record.depth->comparison);
            pass.depth_->Apply();
        }
        if (record.flags & MaterialPassData::HasRaster) {
            graphics_->CreateRasterState(pass.raster_);
            pass.raster_->FillMode(record.raster->fillMode);
            pass.raster_->CullMode(record.raster->cullMode);
            pass.raster_->Apply();
        }
        pass.shader_ = immediate ? shaders_->LoadImmediate(record.shaderPath) : shaders_->Load(record.shaderPath);
        pass.samplers_.resize(record.samplerCount);
        for (unsigned s = 0; s < record.samplerCount; ++s) {
            const MaterialSamplerData& samplerRecord = record.samplers.Get()[s];
            Sampler& sampler = pass.samplers_[s];
            sampler.pass_ = &pass;
            sampler.stageMask_ = samplerRecord.stageMask;
            graphics_->CreateSamplerState(sampler.state_);
            sampler.state_->Filter(samplerRecord.filter);
            sampler.state_->AddressU(samplerRecord.addressU);
            sampler.state_->AddressV(samplerRecord.addressV);
            sampler.state_->Apply();
            if (samplerRecord.flags & MaterialSamplerData::HasTexture) {
                sampler.source_ = new TextureHandle(immediate ? textures_->LoadImmediate(samplerRecord.texturePath)
                                                              : textures_->Load(samplerRecord.texturePath));
                sampler.vertexBinder_ = &bindCachedVertex;
                sampler.fragmentBinder_ = &bindCachedFragment;
                sampler.releaser_ = &releaseCached;
            }
        }
    }
    if (materialCount_ == 0) {
        graphics_->CreateRasterState(defaultStates_.raster);
        graphics_->CreateBlendState(defaultStates_.blend);
        graphics_->CreateDepthState(defaultStates_.depth);
        defaultStates_.raster->Apply();
        defaultStates_.blend->Apply();
        defaultStates_.depth->Apply();
    }
    ++materialCount_;
    gpuReady_ = true;
    return true;
}

void Material::Deinit() {
    if (gpuReady_) {
        gpuReady_ = false;
        if (--materialCount_ == 0) {
            graphics_->DestroyDepthState(defaultStates_.depth);
            graphics_->DestroyBlendState(defaultStates_.blend);
            graphics_->DestroyRasterState(defaultStates_.raster);
        }
    }
    for (Pass& pass : passes_) {
        if (pass.blend_ != nullptr) {
            graphics_->DestroyBlendState(pass.blend_);
        }
        if (pass.depth_ != nullptr) {
            graphics_->DestroyDepthState(pass.depth_);
        }
        if (pass.raster_ != nullptr) {
            graphics_->DestroyRasterState(pass.raster_);
        }
        for (Sampler& sampler : pass.samplers_) {
            if (sampler.state_ != nullptr) {
                graphics_->DestroySamplerState(sampler.state_);
            }
            sampler.release_();
        }
        pass.samplers_.clear();
    }
    passes_.clear();
    alphaBlending_ = false;
    image_.Free();
}

template <class Fn>
ShaderProgram* Material::forSamplers_(unsigned passIndex, Fn fn) {
    if (passIndex >= passes_.size()) {
        return nullptr;
    }
    Pass& pass = passes_[passIndex];
    // The program as its handle resolves now: the cache's default until it has loaded.
    ShaderProgram* program = pass.shader_.Get();
    if (program == nullptr) {
        return nullptr;
    }
    for (unsigned i = 0; i < pass.samplers_.size(); ++i) {
        Sampler& sampler = pass.samplers_[i];
        const bool vertex = (sampler.stageMask_ & MaterialSamplerData::VertexStage) != 0;
        const bool fragment = (sampler.stageMask_ & MaterialSamplerData::FragmentStage) != 0;
        fn(sampler, i, vertex ? program->VertexShader() : nullptr, fragment ? program->FragmentShader() : nullptr);
    }
    return program;
}

void Material::Begin(unsigned passIndex) {
    if (passIndex >= passes_.size()) {
        return;
    }
    Pass& pass = passes_[passIndex];
    (pass.raster_ != nullptr ? pass.raster_ : defaultStates_.raster)->Set();
    (pass.blend_ != nullptr ? pass.blend_ : defaultStates_.blend)->Set();
    (pass.depth_ != nullptr ? pass.depth_ : defaultStates_.depth)->Set();
    auto bind = [](Sampler& sampler, unsigned i, VertexShader* vertex, FragmentShader* fragment) {
        if (vertex != nullptr) {
            sampler.state_->Set(vertex, i);
            if (sampler.vertexBinder_ != nullptr) {
                sampler.vertexBinder_(sampler.source_, vertex, i);
            }
        }
        if (fragment != nullptr) {
            sampler.state_->Set(fragment, i);
            if (sampler.fragmentBinder_ != nullptr) {
                sampler.fragmentBinder_(sampler.source_, fragment, i);
            }
        }
    };
    if (ShaderProgram* program = forSamplers_(passIndex, bind)) {
        program->Set();
    }
}

void Material::End(unsigned passIndex) {
    auto unbind = [](Sampler& sampler, unsigned i, VertexShader* vertex, FragmentShader* fragment) {
        if (vertex != nullptr) {
            sampler.state_->Unset(vertex, i);
        }
        if (fragment != nullptr) {
            sampler.state_->Unset(fragment, i);
        }
    };
    if (ShaderProgram* program = forSamplers_(passIndex, unbind)) {
        program->Unset();
    }
}

void Material::Update(unsigned passIndex) {
    if (passIndex < passes_.size()) {
        if (ShaderProgram* program = passes_[passIndex].shader_.Get()) {
            program->Update();
        }
    }
}

unsigned Material::MRTGroup(unsigned pass) const {
    return image_.Empty() || pass >= data_()->passCount ? 0 : data_()->passes.Get()[pass].mrtGroup;
}

}  // namespace Talvek
