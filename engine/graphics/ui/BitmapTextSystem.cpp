#include "engine/graphics/ui/BitmapTextSystem.h"

#include <new>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/ui/BitmapFont.h"
#include "engine/graphics/ui/BitmapText.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/world/GameFactory.h"

namespace Talvek {

const FixedString BitmapTextSystem::defaultFontFile_;
const FixedString BitmapTextSystem::defaultText_;
const Vector2 BitmapTextSystem::defaultAlignment_(0, 0);
const float BitmapTextSystem::defaultOpacity_ = 1.0f;
const uint8_t BitmapTextSystem::defaultRenderLayer_ = 4;
const FixedString BitmapTextSystem::defaultCameraType_("UI");
const uint32_t BitmapTextSystem::defaultCameraId_ = 0;
const uint32_t BitmapTextSystem::defaultSuppressRender_ = 0;
const uint32_t BitmapTextSystem::defaultReloadBitmapText_ = 0;

namespace {
const SystemRegistrar bitmapTextRegistrar(BitmapTextSystem::Id, &BitmapTextSystem::Create);
}  // namespace

// The attribute order fixes the packed record (777 bytes) of concept and world files.
const bool BitmapTextSystem::attributesRegistered_ = [] {
    using S = BitmapTextSystem;
    RegisterAttribute<S, FixedString, &S::fontFile_, &defaultFontFile_>("FontFile");
    RegisterAttribute<S, FixedString, &S::text_, &defaultText_>("Text");
    RegisterAttribute<S, Vector2, &S::alignment_, &defaultAlignment_>("Alignment");
    RegisterAttribute<S, float, &S::opacity_, &defaultOpacity_>("Opacity");
    RegisterAttribute<S, uint8_t, &S::renderLayer_, &defaultRenderLayer_>("RenderLayer");
    RegisterAttribute<S, FixedString, &S::cameraType_, &defaultCameraType_>("CameraType");
    return true;
}();

EntitySystem* BitmapTextSystem::Create() { return new BitmapTextSystem; }

bool BitmapTextSystem::Init() {
    RegisterColumn<&defaultFontFile_>(fontFile_);
    RegisterColumn<&defaultText_>(text_);
    RegisterColumn<&defaultAlignment_>(alignment_);
    RegisterColumn<&defaultOpacity_>(opacity_);
    RegisterColumn<&defaultRenderLayer_>(renderLayer_);
    RegisterColumn<&defaultCameraType_>(cameraType_);
    RegisterColumn<&defaultCameraId_>(cameraId_);
    RegisterColumn<&defaultSuppressRender_>(suppressRender_);
    RegisterColumn<&defaultReloadBitmapText_>(reloadBitmapText_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(bitmapFont_);
    RegisterColumn<nullptr>(bitmapText_);
    return PostInit();
}

bool BitmapTextSystem::PostInit() {
    RegisterUpdate(6, DelegateEx<float, void>::FromMethod<BitmapTextSystem, &BitmapTextSystem::RenderText>(this));
    return true;
}

unsigned BitmapTextSystem::cameraIdOf_(const FixedString& type, unsigned current) const {
    const GameFactory* factory = FactoryOf(World());
    const RenderQueue* queue = factory != nullptr ? factory->RenderQueue() : nullptr;
    if (queue == nullptr) {
        return current;
    }
    return type == "UI" ? queue->UICamera() : queue->MainCamera();
}

// The component's opacity is applied with its text and alignment, so a text made from a
// concept or reloaded shows the opacity it was given.
void BitmapTextSystem::loadFont_(unsigned i, const FixedString& path) {
    bitmapFont_[i] = nullptr;
    bitmapText_[i] = nullptr;
    const GameFactory* factory = FactoryOf(World());
    if (factory == nullptr || factory->GraphicsSystem() == nullptr) {
        return;
    }
    auto* font = new BitmapFont(factory->GraphicsSystem(), factory->MaterialCache());
    if (!font->InitFile(DataLocation(path.Str())) || !font->InitGPUImmediate()) {
        font->Deinit();
        delete font;
        return;
    }
    Talvek::BitmapText* text = nullptr;
    font->CreateBitmapText(text);
    text->Text(text_[i].Str());
    text->Alignment(alignment_[i]);
    text->Opacity(opacity_[i]);
    bitmapFont_[i] = font;
    bitmapText_[i] = text;
}

void BitmapTextSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    BindComponent<TransformSystem>(transform_[i], ComponentEntity(i), "text component", "transform");
    loadFont_(i, fontFile_[i]);
    cameraId_[i] = cameraIdOf_(cameraType_[i], cameraId_[i]);
}

void BitmapTextSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    if (bitmapFont_[i] == nullptr || bitmapText_[i] == nullptr) {
        return;
    }
    const GameFactory* factory = FactoryOf(World());
    SyncPoint* sync = factory != nullptr ? factory->SyncPoint() : nullptr;
    void* memory = sync != nullptr ? sync->FrameAllocator().Allocate(sizeof(DestroyRecord)) : nullptr;
    if (memory == nullptr) {
        destroyFont_(bitmapFont_[i], bitmapText_[i]);   // no handshake to wait for
        bitmapFont_[i] = nullptr;
        bitmapText_[i] = nullptr;
        return;
    }
    auto* record = new (memory) DestroyRecord{bitmapFont_[i], bitmapText_[i]};
    sync->AddDeferredCall(SyncPoint::Function::FromMethod<DestroyRecord, &DestroyRecord::run>(record), nullptr, 0);
}

void BitmapTextSystem::destroyFont_(BitmapFont* font, BitmapText* text) {
    font->DestroyBitmapText(text);
    font->Deinit();
    delete font;
}

void BitmapTextSystem::Deinit() {
    for (ReloadRecord* record : pendingReloads_) {
        record->system = nullptr;
    }
    pendingReloads_.clear();
    EntitySystem::Deinit();
}

void BitmapTextSystem::reloadFont_(const ReloadRecord& record) {
    std::erase(pendingReloads_, &record);
    const unsigned i = *record.component;
    if (!DataLocation::Exists(record.path.Str())) {
        return;   // the old font stays, hidden, until a reload finds a file
    }
    if (bitmapText_[i] != nullptr && bitmapFont_[i] != nullptr) {
        destroyFont_(bitmapFont_[i], bitmapText_[i]);
    }
    loadFont_(i, record.path);
    suppressRender_[i] = 0;
}

void BitmapTextSystem::RenderText(float) {
    const GameFactory* factory = FactoryOf(World());
    RenderQueue* queue = factory != nullptr ? factory->RenderQueue() : nullptr;
    SyncPoint* sync = factory != nullptr ? factory->SyncPoint() : nullptr;
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (reloadBitmapText_[i] != 0 && sync == nullptr) {
            reloadBitmapText_[i] = 0;   // no handshake to wait for: nothing draws the old font
            suppressRender_[i] = 1;
            reloadFont_(ReloadRecord{this, ComponentHandle(i), fontFile_[i]});
        } else if (reloadBitmapText_[i] != 0) {
            // A full frame allocator leaves the flag set: the reload is asked for again.
            void* memory = sync->FrameAllocator().Allocate(sizeof(ReloadRecord));
            if (memory != nullptr) {
                auto* record = new (memory) ReloadRecord{this, ComponentHandle(i), fontFile_[i]};
                pendingReloads_.push_back(record);
                sync->AddDeferredCall(SyncPoint::Function::FromMethod<ReloadRecord, &ReloadRecord::run>(record),
                                      nullptr, 0);
                reloadBitmapText_[i] = 0;
                suppressRender_[i] = 1;
            }
        }
        if (suppressRender_[i] != 0 || bitmapText_[i] == nullptr || !transform_[i].Exists()) {
            continue;
        }
        bitmapText_[i]->Draw(queue, transform_[i].World(), renderLayer_[i], cameraId_[i]);
    }
}

void BitmapTextHandle::FontFile(const FixedString& path) {
    system_->fontFile_[*component_] = path;
    system_->reloadBitmapText_[*component_] = 1;
}

void BitmapTextHandle::Text(const FixedString& text) {
    system_->text_[*component_] = text;
    if (Talvek::BitmapText* shown = system_->bitmapText_[*component_]) {
        shown->Text(text.Str());
    }
}

void BitmapTextHandle::Alignment(const Vector2& alignment) {
    system_->alignment_[*component_] = alignment;
    if (Talvek::BitmapText* shown = system_->bitmapText_[*component_]) {
        shown->Alignment(alignment);
    }
}

void BitmapTextHandle::Opacity(const float& opacity) {
    system_->opacity_[*component_] = opacity;
    if (Talvek::BitmapText* shown = system_->bitmapText_[*component_]) {
        shown->Opacity(opacity);
    }
}

void BitmapTextHandle::CameraType(const FixedString& type) {
    system_->cameraType_[*component_] = type;
    system_->cameraId_[*component_] = system_->cameraIdOf_(type, system_->cameraId_[*component_]);
}

}  // namespace Talvek
