/*
 * Holds a list of variables and, at the same index, a bitmap text for each. AddVariable may be
 * called before or after Init: without a font only the variable is recorded, and Init then makes
 * the texts still lacking. Update formats the values that are due and Render queues the texts, so
 * between refreshes the last formatted text stays on show.
 */
#include "engine/diagnostics/DCVariableTracker.h"

#include "engine/diagnostics/DiagnosticWindow.h"
#include "engine/diagnostics/DiagnosticsUI.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/ui/BitmapFont.h"
#include "engine/graphics/ui/BitmapText.h"

namespace Talvek {

DCVariableTracker::~DCVariableTracker() { Deinit(); }

void DCVariableTracker::Init() {
    font_ = createFont_(false);
    // Ends because createFont_ returns a font object even when its file does not load, so each
    // call adds a text.
    while (texts_.size() < variables_.size()) {
        addBitmapText_();
    }
}

void DCVariableTracker::Deinit() { destroyFont_(font_, texts_); }

void DCVariableTracker::addBitmapText_() {
    if (font_ == nullptr) {
        return;
    }
    BitmapText* text = nullptr;
    font_->CreateBitmapText(text);
    text->Alignment(Vector2(0.0f, 0.5f));
    texts_.push_back(text);
}

void DCVariableTracker::AddVariable(const std::string& name, void* data, Formatter formatter, float interval,
                                    const std::string& tag) {
    Variable variable;
    // Starting at the interval shows the value at the next update instead of one interval on.
    variable.elapsed = interval;
    variable.interval = interval;
    variable.name = name;
    // Only the pointer is kept and the formatter gets it at each refresh, so the value must stay
    // alive as long as Update runs.
    variable.data = data;
    variable.tag = tag;
    variable.formatter = formatter;
    variables_.push_back(variable);
    addBitmapText_();
}

void DCVariableTracker::Update(float dt) {
    if (Window() != nullptr) {
        // Five variables give 5 * 20 + 2 * 20 = 140.
        const float height = static_cast<float>(variables_.size()) * LineHeight + 2 * Margin;
        Window()->Size(Vector2(Window()->Size().x, height));
    }
    for (std::size_t i = 0; i < variables_.size(); ++i) {
        Variable& variable = variables_[i];
        variable.elapsed += dt;
        if (variable.elapsed <= variable.interval) {
            continue;
        }
        variable.elapsed = 0.0f;
        if (i < texts_.size()) {
            const std::string value = variable.formatter != nullptr ? variable.formatter(variable.data) : std::string();
            texts_[i]->Text(variable.name + ": " + value);
        }
    }
}

void DCVariableTracker::Render() {
    Talvek::RenderQueue* queue = RenderQueue();
    if (queue == nullptr) {
        return;
    }
    const Vector2 corner = Window()->WorldPosition();
    const Matrix scale = Matrix::Scale(0.5f, 0.5f, 0.5f);
    for (unsigned i = 0; i < texts_.size(); ++i) {
        const float y = corner.y - Margin - LineHeight * static_cast<float>(i) - LineHeight / 2;
        // Layer 1 with the panels; in front of them (depth 0 against their 100), so drawn after.
        texts_[i]->Draw(queue, Matrix::Translation(corner.x + Margin, y, 0.0f) * scale, 1, UI()->CameraId());
    }
}

}  // namespace Talvek
