// The gesture recogniser's numbers and templates, read from the text settings file
// "Murnwel/Settings.mwv" and the template files it lists, all through the data locations.
// One record per gesture manager, owned by it; loaded and read on the update thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/math/Vector2.h"

namespace Quillmoor {

// One template polyline, already in the recogniser's normalised frame.
struct GestureTemplate {
    std::string name;     // the file name as the settings list it, without the folder
    int kind = 0;         // the GestureKind reported when this template wins
    float divisor = 1.0f; // the summed point cost is divided by it
    float measureA = 0.0f;
    float measureB = 0.0f;
    int closed = 0;            // only bit 0 counts
    unsigned kindMask = 0;     // takes part only when this shares a bit with the enabled kinds
    std::vector<Talvek::Vector2> points;
};

class GestureSettings {
public:
    static constexpr const char* FILE_NAME = "Murnwel/Settings.mwv";

    // Reads "Murnwel/Settings.mwv" and every template it lists, replacing all earlier values.
    // False only when the settings file cannot be read; a short file is read as far as it goes.
    [[nodiscard]] bool Load();
    // Reads one template file and appends it; false only when the file cannot be read.
    [[nodiscard]] bool LoadTemplate(const std::string& path);

    // The readers behind Load and LoadTemplate, over text already in memory. ReadSettings
    // replaces every value and returns the template names listed, in order; it loads nothing.
    std::vector<std::string> ReadSettings(const std::string& text);
    // A template read from its text; one without points is still a template.
    static GestureTemplate ReadTemplate(const std::string& text);

    float sampleDistance = 0.0f;     // line 1
    int minimumPoints = 0;           // line 2
    int unused3 = 0;
    float errorFloor = 0.0f;
    float errorScale = 0.0f;
    float headFraction = 0.0f;
    float closureDistance = 0.0f;
    float straightnessRatio = 0.0f;
    float angleA = 0.0f;             // degrees
    float angleB = 0.0f;
    float angleC = 0.0f;
    float measureThreshold = 0.0f;
    float exponent = 0.0f;
    float unused14 = 0.0f;
    float measureTolerance = 0.0f;
    int unused16 = 0;
    float unused17 = 0.0f;
    std::string templateFolder;      // line 18, put before every template name
    std::string word19;              // line 19, kept with one blank appended
    std::vector<GestureTemplate> templates;
};

}  // namespace Quillmoor
