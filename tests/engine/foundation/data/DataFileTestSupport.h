// Builders shared by the tests of the data-file readers and writers.
#pragma once

#include <cstring>
#include <string>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSubNode.h"

namespace Talvek::Test {

// A managed memory location holding a copy of the text (no terminating zero).
inline DataLocation textLocation(const std::string& text, const std::string& name = "test.txt") {
    if (text.empty()) {
        return DataLocation(nullptr, 0, name, false);
    }
    char* bytes = new char[text.size()];
    std::memcpy(bytes, text.data(), text.size());
    return DataLocation(bytes, static_cast<unsigned>(text.size()), name, true);
}

// A tree with every node kind, nesting and awkward texts: what each format must carry.
inline FileObjectSubNode makeMixedTree(const std::string& rootName) {
    FileObjectSubNode root;
    root.Name(rootName);
    root.AddData("Width", 1280);
    root.AddData("Fullscreen", false);
    root.AddData("Title", "A title with spaces");
    FileObjectSubNode* camera = root.AddObject("Camera");
    camera->AddData("Fov", 60.5f);
    camera->AddObject("Empty");
    FileArraySubNode* list = root.AddArray("List");
    list->AddData("Item", "first");
    list->AddData("Item", "second");
    list->AddObject("Item")->AddData("Inner", 3);
    list->AddArray("Item")->AddData("Item", "nested");
    root.AddArray("None");
    return root;
}

}  // namespace Talvek::Test
