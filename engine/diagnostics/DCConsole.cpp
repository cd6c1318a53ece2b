/*
 * Keeps the latest text entries in a queue, newest in front, and mirrors them onto a fixed set of
 * bitmap texts. AddLine touches only the store, so it works before Init too; Update copies entries
 * to the texts and Render queues them. The line count is fixed at construction and bounds both the
 * store and the number of texts.
 */
#include "engine/diagnostics/DCConsole.h"

#include "engine/diagnostics/DiagnosticWindow.h"
#include "engine/diagnostics/DiagnosticsUI.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/ui/BitmapFont.h"
#include "engine/graphics/ui/BitmapText.h"

namespace Talvek {

unsigned DCConsole::lineSetting_ = 5;
unsigned DCConsole::columnSetting_ = 80;

DCConsole::DCConsole() : lineCount_(lineSetting_), columnCount_(columnSetting_) {}

DCConsole::~DCConsole() { Deinit(); }

void DCConsole::Settings(unsigned lines, unsigned columns) {
    lineSetting_ = lines;
    columnSetting_ = columns;
}

void DCConsole::Init() {
    font_ = createFont_(true);
    for (unsigned i = 0; i < lineCount_; ++i) {
        BitmapText* text = nullptr;
        font_->CreateBitmapText(text);
        text->Alignment(Vector2(0.0f, 0.5f));
        texts_.push_back(text);
    }
}

void DCConsole::Deinit() { destroyFont_(font_, texts_); }

void DCConsole::push_(const std::string& line) {
    store_.push_front(line);
    while (store_.size() > lineCount_) {
        store_.pop_back();
    }
}

void DCConsole::AddLine(const std::string& text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A column count of 0 means no wrapping; without this test the loop below would never
        // advance.
        if (columnCount_ == 0 || line.size() <= columnCount_) {
            push_(line);
        } else {
            // 130 characters at 58 columns become entries of 58, 58 and 14, pushed in reading
            // order so that the last piece is the newest.
            for (std::size_t at = 0; at < line.size(); at += columnCount_) {
                push_(line.substr(at, columnCount_));
            }
        }
        if (end == std::string::npos) {
            return;
        }
        // After a final newline start equals the text's size, where substr gives an empty string,
        // so such a text ends with an empty entry.
        start = end + 1;
    }
}

void DCConsole::Update(float) {
    const unsigned lines = static_cast<unsigned>(texts_.size());
    for (unsigned i = 0; i < lines; ++i) {
        BitmapText* text = texts_[lines - 1 - i];
        const std::string& wanted = i < store_.size() ? store_[i] : std::string();
        if (text->Text() != wanted) {
            text->Text(wanted);
        }
    }
}

void DCConsole::Render() {
    Talvek::RenderQueue* queue = RenderQueue();
    if (queue == nullptr || texts_.empty()) {
        return;
    }
    const Vector2 corner = Window()->WorldPosition();
    // A height of 300 and 15 texts give (300 - 40) / 15 = 17.33 per line; the empty check above
    // keeps the divisor from being 0.
    const float lineHeight = (Window()->Size().y - 40.0f) / static_cast<float>(texts_.size());
    const Matrix scale = Matrix::Scale(0.5f, 0.5f, 0.5f);
    for (unsigned i = 0; i < texts_.size(); ++i) {
        const float y = corner.y - 20.0f - (static_cast<float>(i) + 0.5f) * lineHeight;
        // Layer 2 puts the text above the window panels.
        texts_[i]->Draw(queue, Matrix::Translation(corner.x + 20.0f, y, -1.0f) * scale, 2, UI()->CameraId());
    }
}

}  // namespace Talvek
