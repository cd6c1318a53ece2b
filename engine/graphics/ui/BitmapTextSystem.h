// The entity system of text components (type 10): each component owns one BitmapFont loaded
// from its font file and one BitmapText showing its text, queued every frame for the UI
// camera or the main camera at the entity's world transform. Fonts are made and destroyed
// only on the main thread: at component init (inside the handshake or a world load), and
// through calls deferred to the next handshake when the font file changes (the text is
// hidden meanwhile, so no queued draw points at a font being replaced) or the component is
// destroyed (after the frame that may still draw it).
// Threads: RenderText (phase 6) and the handle on the update thread; the component hooks and
// the deferred calls on the main thread while the update thread waits.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"

namespace Talvek {

class BitmapFont;
class BitmapText;

class BitmapTextSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::BitmapText;

    static const FixedString defaultFontFile_;
    static const FixedString defaultText_;
    static const Vector2 defaultAlignment_;
    static const float defaultOpacity_;
    static const uint8_t defaultRenderLayer_;
    static const FixedString defaultCameraType_;
    static const uint32_t defaultCameraId_;
    static const uint32_t defaultSuppressRender_;
    static const uint32_t defaultReloadBitmapText_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Binds the transform, loads the font and makes the text (with the component's text,
    // alignment and opacity), and picks the camera id. A font that does not load leaves the
    // component without font and text: it draws nothing.
    void InitComponent(unsigned* component) override;
    // Hands the font and text to the next handshake for deletion.
    void DeinitComponent(unsigned* component) override;
    // Reloads still waiting for the handshake are called off: their components are gone.
    void Deinit() override;

    // Phase 6: queues a reload where the font file changed, then every shown text.
    void RenderText(float dt);

private:
    friend class BitmapTextHandle;

    struct ReloadRecord {
        BitmapTextSystem* system;
        unsigned* component;
        FixedString path;
        void run(void*) {
            if (system != nullptr) {
                system->reloadFont_(*this);
            }
        }
    };
    struct DestroyRecord {
        BitmapFont* font;
        BitmapText* text;
        void run(void*) { destroyFont_(font, text); }
    };

    // A new font and text for row i from the path; both null when the font does not load.
    void loadFont_(unsigned i, const FixedString& path);
    void reloadFont_(const ReloadRecord& record);
    static void destroyFont_(BitmapFont* font, BitmapText* text);
    unsigned cameraIdOf_(const FixedString& type, unsigned current) const;

    std::vector<FixedString> fontFile_;
    std::vector<FixedString> text_;
    std::vector<Vector2> alignment_;
    std::vector<float> opacity_;
    std::vector<uint8_t> renderLayer_;
    std::vector<FixedString> cameraType_;
    std::vector<uint32_t> cameraId_;
    std::vector<uint32_t> suppressRender_;
    std::vector<uint32_t> reloadBitmapText_;
    std::vector<TransformHandle> transform_;
    std::vector<BitmapFont*> bitmapFont_;
    std::vector<BitmapText*> bitmapText_;
    std::vector<ReloadRecord*> pendingReloads_;   // queued for the next handshake

    static const bool attributesRegistered_;
};

// A text component: the system and the component's stable index pointer.
class BitmapTextHandle {
public:
    using SystemType = BitmapTextSystem;

    BitmapTextHandle() = default;
    BitmapTextHandle(BitmapTextSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }

    // Stores the path; the font is reloaded at the next handshake (hidden until then).
    const FixedString& FontFile() const { return system_->fontFile_[*component_]; }
    void FontFile(const FixedString& path);
    // These store the value and pass it to the text, which lays out again; a component
    // without a text (its font did not load) only stores it.
    const FixedString& Text() const { return system_->text_[*component_]; }
    void Text(const FixedString& text);
    const Vector2& Alignment() const { return system_->alignment_[*component_]; }
    void Alignment(const Vector2& alignment);
    float Opacity() const { return system_->opacity_[*component_]; }
    void Opacity(const float& opacity);
    // "UI" exactly selects the UI camera, anything else the main camera.
    const FixedString& CameraType() const { return system_->cameraType_[*component_]; }
    void CameraType(const FixedString& type);

    TALVEK_COLUMN_ACCESSORS(uint8_t, RenderLayer, renderLayer_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, CameraId, cameraId_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, SuppressRender, suppressRender_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, ReloadBitmapText, reloadBitmapText_)
    TALVEK_COLUMN_ACCESSORS(Talvek::BitmapFont*, BitmapFont, bitmapFont_)
    TALVEK_COLUMN_ACCESSORS(Talvek::BitmapText*, BitmapText, bitmapText_)
    TALVEK_COLUMN_ACCESSORS(TransformHandle, Transform, transform_)

private:
    BitmapTextSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
