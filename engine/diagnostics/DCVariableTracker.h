// A list of named values, one line each ("name: value"), each value refreshed at its own
// interval through a formatter function, so values of any type can be shown. The tracker
// sizes its window's height to the number of values.
// Threads: the thread that fills the render queue; the formatters run there too.
#pragma once

#include <string>
#include <vector>

#include "engine/diagnostics/DiagnosticComponent.h"

namespace Talvek {

class BitmapFont;
class BitmapText;

class DCVariableTracker : public DiagnosticComponent {
public:
    // The text of the value behind data.
    using Formatter = std::string (*)(void* data);

    struct Variable {
        float elapsed = 0.0f;    // seconds since the text was refreshed
        float interval = 0.0f;   // seconds between refreshes
        std::string name;
        void* data = nullptr;
        std::string tag;         // carried for the caller; the tracker does not read it
        Formatter formatter = nullptr;
    };

    DCVariableTracker() = default;
    ~DCVariableTracker() override;

    // Loads the system font (its pages on the thread pool) and makes a text for every
    // variable that has none.
    void Init() override;
    // Frees the texts and the font; the variables stay.
    void Deinit() override;
    // Sets the window's height to the list and refreshes each value whose interval has run
    // out.
    void Update(float dt) override;
    // Queues one 20-pixel line per value inside 20-pixel margins.
    void Render() override;

    // Tracks a value: formatter(data) is shown after the name every interval seconds, the
    // first time at the next update. A null formatter shows the name alone.
    void AddVariable(const std::string& name, void* data, Formatter formatter, float interval,
                     const std::string& tag = std::string());
    const std::vector<Variable>& Variables() const { return variables_; }
    // Text i shows variable i.
    const std::vector<BitmapText*>& Texts() const { return texts_; }

    static constexpr float LineHeight = 20.0f;
    static constexpr float Margin = 20.0f;

private:
    void addBitmapText_();

    std::vector<Variable> variables_;
    BitmapFont* font_ = nullptr;
    std::vector<BitmapText*> texts_;
};

}  // namespace Talvek
