/*
 * Gives components their way to the UI's services and a common way to make and free a font. Each
 * lookup goes through the window to its UI anew and caches nothing, so it yields results only once
 * the window has been set.
 */
#include "engine/diagnostics/DiagnosticComponent.h"

#include "engine/foundation/data/DataLocation.h"
#include "engine/diagnostics/DiagnosticWindow.h"
#include "engine/diagnostics/DiagnosticsUI.h"
#include "engine/graphics/ui/BitmapFont.h"
#include "engine/graphics/ui/BitmapText.h"

namespace Talvek {

DiagnosticsUI* DiagnosticComponent::UI() const { return window_ != nullptr ? window_->UI() : nullptr; }

GraphicsSystem* DiagnosticComponent::GraphicsSystem() const {
    DiagnosticsUI* ui = UI();
    return ui != nullptr ? ui->GraphicsSystem() : nullptr;
}

RenderQueue* DiagnosticComponent::RenderQueue() const {
    DiagnosticsUI* ui = UI();
    return ui != nullptr ? ui->RenderQueue() : nullptr;
}

MaterialCache* DiagnosticComponent::MaterialCache() const {
    DiagnosticsUI* ui = UI();
    return ui != nullptr ? ui->MaterialCache() : nullptr;
}

BitmapFont* DiagnosticComponent::createFont_(bool immediate) const {
    auto* font = new BitmapFont(GraphicsSystem(), MaterialCache());
    // Without a material cache the file is still read, but no pages are loaded.
    if (font->InitFile(DataLocation("Fonts/System.sft")) && MaterialCache() != nullptr) {
        if (immediate) {
            font->InitGPUImmediate();
        } else {
            font->InitGPUThreaded();
        }
    }
    return font;
}

void DiagnosticComponent::destroyFont_(BitmapFont*& font, std::vector<BitmapText*>& texts) {
    // Texts go before the font that created them. The cleared list and pointer let a second call,
    // as when a destructor follows Deinit, do nothing.
    for (BitmapText*& text : texts) {
        delete text;
        text = nullptr;
    }
    texts.clear();
    if (font != nullptr) {
        font->Deinit();
        delete font;
        font = nullptr;
    }
}

}  // namespace Talvek
