// An output panel of bitmap-text lines: each frame the first entries of its line store are
// copied onto the lines, entry 0 (the newest) on the bottom line. It takes no input. Text
// reaches the store through AddLine, from whoever owns the console.
// Threads: the thread that fills the render queue.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/diagnostics/DiagnosticComponent.h"

namespace Talvek {

class BitmapFont;
class BitmapText;

class DCConsole : public DiagnosticComponent {
public:
    // Line and column counts from the current settings.
    DCConsole();
    ~DCConsole() override;

    // Loads the system font at once and makes one empty text per line.
    void Init() override;
    // Frees the texts and the font.
    void Deinit() override;
    // Line (count - 1 - i) shows store entry i, or nothing when the store is shorter.
    void Update(float dt) override;
    // Queues the lines over the window's panel, evenly spaced inside 20-pixel margins.
    void Render() override;

    // Adds text as the newest entries: each line of it (split at '\n') becomes one entry, or
    // several when it is longer than the column count; the store keeps the newest entries
    // that the lines can show.
    void AddLine(const std::string& text);
    const std::deque<std::string>& Lines() const { return store_; }

    unsigned LineCount() const { return lineCount_; }
    unsigned ColumnCount() const { return columnCount_; }
    // The texts of the lines, index 0 the top one (empty before Init).
    const std::vector<BitmapText*>& LineTexts() const { return texts_; }

    // The line and column counts of consoles constructed from now on (5 and 80 at first).
    static void Settings(unsigned lines, unsigned columns);
    static unsigned LineSetting() { return lineSetting_; }
    static unsigned ColumnSetting() { return columnSetting_; }

private:
    void push_(const std::string& line);

    BitmapFont* font_ = nullptr;
    std::vector<BitmapText*> texts_;
    std::deque<std::string> store_;
    unsigned lineCount_;
    unsigned columnCount_;

    static unsigned lineSetting_;
    static unsigned columnSetting_;
};

}  // namespace Talvek
