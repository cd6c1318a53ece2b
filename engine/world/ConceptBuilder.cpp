#include "engine/world/ConceptBuilder.h"

#include <cstring>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"
#include "engine/world/BakedWordGuard.h"
#include "engine/world/ConceptData.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {
namespace {

std::string conceptName(const ConceptData& record) {
    return std::string(record.name, strnlen(record.name, ConceptData::NAME_SIZE));
}

// Checks and fixes one concept tree, parent before child. Every check runs before the field
// it guards is fixed; the counts it trusted are checked once more after the last fix-up.
class ConceptFixer {
public:
    explicit ConceptFixer(BakedImage& image) : image_(image) {}

    bool Fix(ConceptData& record, unsigned depth) {
        if (depth > ConceptBuilder::MAX_DEPTH) {
            Log::Error("%s: concept tree deeper than %u levels", image_.Name().c_str(), ConceptBuilder::MAX_DEPTH);
            return false;
        }
        const uint32_t components = guard_.Read(record.componentCount);
        const uint32_t children = guard_.Read(record.childCount);
        if (!image_.CheckCount(guard_.Read(record.pointerCount), 2, 2, "concept pointer count")) {
            return false;
        }
        if (components > 0 && !BakeHelper::PointerFixup(image_, &record.components, 1, components)) {
            return fail_(record, "its component array");
        }
        if (children > 0 && !BakeHelper::PointerFixup(image_, &record.children, 1, children)) {
            return fail_(record, "its child array");
        }
        for (uint32_t c = 0; c < components; ++c) {
            if (!fixComponent_(record, record.Component(c))) {
                return false;
            }
        }
        for (uint32_t c = 0; c < children; ++c) {
            if (!Fix(record.Child(c), depth + 1)) {
                return false;
            }
        }
        return true;
    }

    bool Unchanged() const { return guard_.Unchanged(); }

private:
    bool fixComponent_(const ConceptData& record, ComponentData& component) {
        const uint32_t type = guard_.Read(component.typeId);
        const uint32_t size = guard_.Read(component.dataSize);
        if (!image_.CheckCount(guard_.Read(component.pointerCount), 1, 1, "component pointer count")) {
            return false;
        }
        if (!ConceptBuilder::KnownType(type)) {
            Log::Error("%s: concept \"%s\" has a component of type %u, which has no entity system",
                       image_.Name().c_str(), conceptName(record).c_str(), type);
            return false;
        }
        const unsigned expected = EntitySystem::GetAttributeTable(type).Size();
        if (size != expected) {
            Log::Error("%s: concept \"%s\": component type %u holds %u bytes of values, its attribute table %u",
                       image_.Name().c_str(), conceptName(record).c_str(), type, size, expected);
            return false;
        }
        if (size > 0 && !BakeHelper::PointerFixup(image_, &component.data, 1, size)) {
            return fail_(record, "a component's values");
        }
        return true;
    }

    bool fail_(const ConceptData& record, const char* what) {
        Log::Error("%s: concept \"%s\": %s cannot be placed", image_.Name().c_str(), conceptName(record).c_str(),
                   what);
        return false;
    }

    BakedImage& image_;
    BakedWordGuard guard_;
};

}  // namespace

ConceptBuilder::ConceptBuilder()
    : concepts_(HashUtility::GetNextHighestPrime(TABLE_SIZE)), files_(HashUtility::GetNextHighestPrime(TABLE_SIZE)) {}

// Blocks are owned by the builder that loaded them, so a copy starts with every type
// unloaded: two builders never free one block.
ConceptBuilder::ConceptBuilder(const ConceptBuilder& other) : concepts_(other.concepts_), files_(other.files_) {
    for (auto& entry : concepts_) {
        entry.value = nullptr;
    }
}

ConceptBuilder& ConceptBuilder::operator=(const ConceptBuilder& other) {
    if (this != &other) {
        blocks_.clear();
        concepts_ = other.concepts_;
        files_ = other.files_;
        for (auto& entry : concepts_) {
            entry.value = nullptr;
        }
    }
    return *this;
}

ConceptBuilder::~ConceptBuilder() = default;

bool ConceptBuilder::ReadIndex(const DataLocation& index, std::vector<IndexItem>& items) {
    if (index.Invalid()) {
        Log::Error("concept index %s cannot be read", index.Identifier().c_str());
        return false;
    }
    DataFileIOYAML io;
    if (!io.Read(index)) {
        return false;
    }
    const FileArraySubNode* entities = io.Root()->Array("Entities");
    if (entities == nullptr) {
        Log::Error("%s: no \"Entities\" list", index.Identifier().c_str());
        return false;
    }
    for (size_t i = 0; i < entities->Size(); ++i) {
        const FileObjectSubNode* item = entities->Object(i);
        if (item == nullptr) {
            Log::Warning("%s: item %zu of \"Entities\" is not an object; skipped", index.Identifier().c_str(), i);
            continue;
        }
        IndexItem entry;
        item->Data("Type", entry.type, "");
        item->Data("File", entry.file, "");
        items.push_back(std::move(entry));
    }
    return true;
}

bool ConceptBuilder::Init(const DataLocation& index) {
    std::vector<IndexItem> items;
    if (!ReadIndex(index, items)) {
        return false;
    }
    for (const IndexItem& item : items) {
        if (concepts_.Find(item.type) != nullptr) {
            continue;   // the first item of a type wins
        }
        concepts_.Insert(item.type, nullptr);
        files_.Insert(item.type, item.file + ".bin");
    }
    return true;
}

ConceptData* ConceptBuilder::Concept(const std::string& type) {
    auto* entry = concepts_.Find(type);
    if (entry == nullptr) {
        return nullptr;
    }
    if (entry->value == nullptr) {
        entry->value = loadConcept_(FilePath(type));
    }
    return entry->value;
}

bool ConceptBuilder::KnownType(unsigned typeId) {
    const auto* creators = EntitySystem::VirtualConstructors();
    return creators != nullptr && typeId < creators->size() && (*creators)[typeId] != nullptr;
}

std::string ConceptBuilder::FilePath(const std::string& type) const {
    const auto* entry = files_.Find(type);
    return entry != nullptr ? entry->value : std::string();
}

void ConceptBuilder::Deinit() {
    blocks_.clear();
    concepts_.Clear();
}

ConceptData* ConceptBuilder::loadConcept_(const std::string& path) {
    if (path.empty() || path == ".bin") {
        return nullptr;
    }
    BakedImage image;
    if (!image.Load(DataLocation(path)) || !FixupConcept(image)) {
        return nullptr;
    }
    blocks_.push_back(std::move(image));
    return reinterpret_cast<ConceptData*>(blocks_.back().Data());
}

bool ConceptBuilder::FixupConcept(BakedImage& image) {
    auto* root = image.Record<ConceptData>(0, 1, "root concept");
    return root != nullptr && fixupConcept_(image, root);
}

bool ConceptBuilder::fixupConcept_(BakedImage& image, ConceptData* record) {
    ConceptFixer fixer(image);
    if (!fixer.Fix(*record, 0)) {
        return false;
    }
    if (!fixer.Unchanged()) {
        Log::Error("%s: concept records overlap (a count is also a pointer field)", image.Name().c_str());
        return false;
    }
    return true;
}

}  // namespace Talvek
