#include "engine/graphics/render/CompositorChain.h"

#include <chrono>

#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/PerSystemShare.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/graphics/device/VertexFormat.h"

namespace Talvek {

CompositorChain::PassClock CompositorChain::passClock_ = nullptr;

namespace {

// Position and texture coordinate, as a triangle strip covering clip space, with texture
// coordinate (0, 0) at the top-left corner of the screen.
struct QuadVertex {
    float x, y, z, u, v;
};
const QuadVertex quadVertices[4] = {
    {-1, -1, 0, 0, 1},
    {1, -1, 0, 1, 1},
    {-1, 1, 0, 0, 0},
    {1, 1, 0, 1, 0},
};
static_assert(sizeof(quadVertices) == 4 * CompositorChain::QuadStride);

constexpr unsigned TriangleStrip = 5;
constexpr unsigned RGBA16Float = 10;

}  // namespace

void CompositorTarget::BindMaterial(Material* material, unsigned pass, unsigned sampler) const {
    if (material == nullptr || !*this || pass >= material->PassCount() ||
        sampler >= material->PassByIndex(pass).Samplers().size()) {
        return;
    }
    Material::Sampler& entry = material->PassByIndex(pass).SamplerByIndex(sampler);
    if (target_ != nullptr) {
        entry.RenderTarget(target_);
    } else {
        entry.Texture(texture_);
    }
}

void CompositorBase::Init() {
    graphics_->CreateRenderTarget(output_);
    (void)output_->Init(graphics_->Size(), RGBA16Float, true, true);   // refused: reported by the GPU layer
}

void CompositorBase::Deinit() {
    if (output_ != nullptr) {
        output_->Deinit();
        graphics_->DestroyRenderTarget(output_);
    }
}

std::map<std::string, CompositorChain::Factory>& CompositorChain::CompositorTable() {
    // Made on the first registration (a static initialiser of either library), freed at exit.
    static std::map<std::string, Factory> table;
    return table;
}

CompositorBase* CompositorChain::Create(const std::string& name) const {
    auto& table = CompositorTable();
    auto found = table.find(name);
    return found != table.end() && found->second != nullptr ? found->second(graphics_) : nullptr;
}

PerSystemShare<CompositorChain::Quad>& CompositorChain::quads_() {
    static PerSystemShare<Quad> share;
    return share;
}

unsigned CompositorChain::Count(GraphicsSystem* graphics) { return quads_().Users(graphics); }

VertexBuffer* CompositorChain::FullscreenQuad(GraphicsSystem* graphics) {
    const Quad* quad = quads_().Find(graphics);
    return quad != nullptr ? quad->vertices : nullptr;
}

bool CompositorChain::Init() {
    if (quad_ != nullptr || graphics_ == nullptr) {
        return true;
    }
    quad_ = &quads_().Acquire(graphics_, [](GraphicsSystem* graphics, Quad& quad) {
        // Input layouts on this backend take fixed locations by semantic, so the layout needs
        // no vertex shader to be matched against.
        graphics->CreateVertexFormat(quad.format);
        quad.format->AddAttribute(Gpu::SemanticPosition, 0, Gpu::FormatRGB32Float);
        quad.format->AddAttribute(Gpu::SemanticTexcoord, 0, Gpu::FormatRG32Float);
        quad.format->Apply(nullptr);
        graphics->CreateVertexBuffer(quad.vertices);
        // Refused: reported by the GPU layer; the passes then draw nothing.
        (void)quad.vertices->Init(const_cast<QuadVertex*>(quadVertices), sizeof(quadVertices), false);
    });
    return true;
}

void CompositorChain::Deinit() {
    // Only a chain that took a share gives one back, so a stray Deinit cannot free the quad
    // under the chains still using it.
    if (quad_ != nullptr) {
        quad_ = nullptr;
        quads_().Release(graphics_, [](GraphicsSystem* graphics, Quad& quad) {
            quad.vertices->Deinit();
            graphics->DestroyVertexBuffer(quad.vertices);
            graphics->DestroyVertexFormat(quad.format);
        });
    }
    for (CompositorBase* compositor : compositors_) {
        compositor->Deinit();
        delete compositor;
    }
    compositors_.clear();
    enabled_.clear();
    names_.clear();
}

void CompositorChain::Input(RenderTarget* target) {
    input_ = target;
    relink_();
}

RenderTarget* CompositorChain::Output() const {
    for (size_t i = compositors_.size(); i-- > 0;) {
        if (inEffect_(i)) {
            return compositors_[i]->Output();
        }
    }
    return input_;
}

void CompositorChain::AddCompositor(CompositorBase* compositor, const std::string& name, AddDirection direction) {
    const std::string key = name.empty() ? std::to_string(compositors_.size()) : name;
    const bool named = names_.find(key) == names_.end();
    if (direction == Front) {
        compositors_.insert(compositors_.begin(), compositor);
        enabled_.insert(enabled_.begin(), true);
        shiftNames_(0, 1);
        if (named) {
            names_[key] = 0;
        }
    } else {
        compositors_.push_back(compositor);
        enabled_.push_back(true);
        if (named) {
            names_[key] = static_cast<unsigned>(compositors_.size() - 1);
        }
    }
    compositor->Chain(this);
    relink_();
}

void CompositorChain::AddCompositorSlot(const std::string& name, AddDirection direction) {
    auto* placeholder = new EmptyCompositor(graphics_);
    if (direction == Front) {
        compositors_.insert(compositors_.begin(), placeholder);
        enabled_.insert(enabled_.begin(), true);
        shiftNames_(0, 1);
        names_[name] = 0;
    } else {
        compositors_.push_back(placeholder);
        enabled_.push_back(true);
        names_[name] = static_cast<unsigned>(compositors_.size() - 1);
    }
    relink_();
}

bool CompositorChain::SetCompositor(const std::string& name, CompositorBase* compositor) {
    auto found = names_.find(name);
    if (found == names_.end()) {
        return false;
    }
    CompositorBase*& slot = compositors_[found->second];
    slot->Deinit();
    delete slot;
    slot = compositor;
    compositor->Chain(this);
    relink_();
    return true;
}

void CompositorChain::RemoveCompositor(CompositorBase* compositor) {
    const size_t position = find_(compositor);
    if (position == compositors_.size()) {
        return;
    }
    const std::string name = getCompositorName_(static_cast<unsigned>(position));
    compositors_.erase(compositors_.begin() + static_cast<std::ptrdiff_t>(position));
    enabled_.erase(enabled_.begin() + static_cast<std::ptrdiff_t>(position));
    if (!name.empty()) {
        names_.erase(name);
    }
    shiftNames_(static_cast<unsigned>(position), -1);
    relink_();
}

void CompositorChain::EnableCompositor(CompositorBase* compositor) {
    const size_t position = find_(compositor);
    if (position < compositors_.size()) {
        enabled_[position] = true;
        relink_();
    }
}

void CompositorChain::DisableCompositor(CompositorBase* compositor) {
    const size_t position = find_(compositor);
    if (position < compositors_.size()) {
        enabled_[position] = false;
        relink_();
    }
}

bool CompositorChain::CompositorEnabled(const CompositorBase* compositor) const {
    const size_t position = find_(compositor);
    return position < compositors_.size() && enabled_[position];
}

CompositorBase* CompositorChain::GetCompositor(const std::string& name) const {
    auto found = names_.find(name);
    return found != names_.end() ? compositors_[found->second] : nullptr;
}

void CompositorChain::Render() {
    // A pass may have made its output after it was linked (set first, initialised later).
    relink_();
    for (size_t i = 0; i < compositors_.size(); ++i) {
        if (!enabled_[i]) {
            continue;
        }
        if (passClock_ != nullptr) {
            renderTimed_(compositors_[i]);
        } else {
            compositors_[i]->Render();
        }
    }
}

void CompositorChain::renderTimed_(CompositorBase* compositor) {
    // The device works behind the calls: only waiting on both sides gives the pass its own time.
    graphics_->Device_()->Finish();
    const auto start = std::chrono::steady_clock::now();
    compositor->Render();
    graphics_->Device_()->Finish();
    passClock_(compositor, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void CompositorChain::DrawFullscreenQuad() {
    if (quad_ == nullptr || quad_->vertices == nullptr) {
        return;
    }
    quad_->vertices->Set(QuadStride);
    graphics_->Draw(quad_->format, TriangleStrip, 4, 0);
}

size_t CompositorChain::find_(const CompositorBase* compositor) const {
    for (size_t i = 0; i < compositors_.size(); ++i) {
        if (compositors_[i] == compositor) {
            return i;
        }
    }
    return compositors_.size();
}

std::string CompositorChain::getCompositorName_(unsigned index) const {
    for (const auto& [name, position] : names_) {
        if (position == index) {
            return name;
        }
    }
    return {};
}

void CompositorChain::shiftNames_(unsigned from, int by) {
    for (auto& entry : names_) {
        if (entry.second >= from) {
            entry.second = static_cast<unsigned>(static_cast<int>(entry.second) + by);
        }
    }
}

bool CompositorChain::inEffect_(size_t index) const {
    return enabled_[index] && compositors_[index]->Output() != nullptr;
}

void CompositorChain::relink_() {
    // Each pass reads the nearest pass in effect before it, so that any run of disabled
    // passes or empty slots is skipped as a whole.
    RenderTarget* source = input_;
    for (size_t i = 0; i < compositors_.size(); ++i) {
        compositors_[i]->Input(CompositorTarget(source));
        if (inEffect_(i)) {
            source = compositors_[i]->Output();
        }
    }
}

}  // namespace Talvek
