#include "engine/world/ConceptEditor.h"

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSubNode.h"
#include "engine/foundation/core/Log.h"
#include "engine/world/Concept.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"

namespace Talvek {
namespace {

std::string text(const FileObjectSubNode* node, const char* key) {
    std::string value;
    node->Data(key, value, "");
    return value;
}

// Calls each(item, position) for every object item of the source's list under key.
template <class F>
void forEachObject(const FileObjectSubNode* source, const char* key, F each) {
    const FileArraySubNode* list = source->Array(key);
    for (size_t i = 0; list != nullptr && i < list->Size(); ++i) {
        if (const FileObjectSubNode* item = list->Object(i)) {
            each(item, i);
        }
    }
}

}  // namespace

const char* ConceptEditor::ComponentSystemKey(const FileObjectSubNode& item) {
    return item["Component"] != nullptr ? "Component" : "Type";
}

std::string ConceptEditor::ComponentSystem(const FileObjectSubNode& item) {
    return text(&item, ComponentSystemKey(item));
}

bool ConceptEditor::IsAttributeKey(const FileObjectSubNode& item, const std::string& key) {
    return key != ComponentSystemKey(item);
}

ConceptEditor::ConceptEditor(unsigned typeCount)
    : typeCount_(typeCount),
      concepts_(HashUtility::GetNextHighestPrime(TABLE_SIZE)),
      files_(HashUtility::GetNextHighestPrime(TABLE_SIZE)) {}

// Concepts are owned by the editor that loaded them, so a copy starts with none loaded.
ConceptEditor::ConceptEditor(const ConceptEditor& other)
    : typeCount_(other.typeCount_), concepts_(HashUtility::GetNextHighestPrime(TABLE_SIZE)), files_(other.files_) {}

ConceptEditor& ConceptEditor::operator=(const ConceptEditor& other) {
    if (this != &other) {
        deleteConcepts_();
        typeCount_ = other.typeCount_;
        files_ = other.files_;
    }
    return *this;
}

ConceptEditor::~ConceptEditor() { deleteConcepts_(); }

bool ConceptEditor::Init(const DataLocation& index, const std::string& prefix) {
    return readIndex_(index, prefix, true);
}

bool ConceptEditor::RefreshConceptEditor(const DataLocation& index, const std::string& prefix) {
    return readIndex_(index, prefix, false);
}

bool ConceptEditor::readIndex_(const DataLocation& index, const std::string& prefix, bool replace) {
    std::vector<ConceptBuilder::IndexItem> items;
    if (!ConceptBuilder::ReadIndex(index, items)) {
        return false;
    }
    for (const ConceptBuilder::IndexItem& item : items) {
        const std::string path = prefix + item.file + ".yml";
        if (auto* entry = files_.Find(item.type)) {
            if (replace) {
                entry->value = path;
            }
        } else {
            files_.Insert(item.type, path);
        }
    }
    return true;
}

std::string ConceptEditor::SourcePath(const std::string& type) const {
    const auto* entry = files_.Find(type);
    return entry != nullptr ? entry->value : std::string();
}

Concept* ConceptEditor::ConceptByType(const std::string& type) {
    if (const auto* cached = concepts_.Find(type)) {
        return cached->value;
    }
    const auto* file = files_.Find(type);
    if (file == nullptr) {
        return nullptr;
    }
    for (const Reading& reading : loading_) {
        if (reading.type == type) {
            Log::Error("%s: concept type \"%s\" is made from itself", sourceName_(), type.c_str());
            return nullptr;
        }
    }
    const std::string path = file->value;   // the table entry may go while the source is read
    DataFileIOYAML io;
    const DataLocation location(path);
    if (location.Invalid()) {
        Log::Error("source %s of concept type \"%s\" cannot be read", path.c_str(), type.c_str());
        return nullptr;
    }
    if (!io.Read(location)) {
        return nullptr;
    }
    loading_.push_back({type, path});
    Concept* made = createConcept_(io.Root(), type);
    loading_.pop_back();
    concepts_.Insert(type, made);
    return made;
}

Concept* ConceptEditor::ConceptFromFile(const DataLocation& source) {
    DataFileIOYAML io;
    if (source.Invalid()) {
        Log::Error("concept source %s cannot be read", source.Identifier().c_str());
        return nullptr;
    }
    if (!io.Read(source)) {
        return nullptr;
    }
    return ConceptFromSource(io.Root(), source.Identifier());
}

Concept* ConceptEditor::ConceptFromSource(const FileObjectSubNode* root, const std::string& identifier) {
    const std::string type = text(root, "Type");
    loading_.push_back({type, identifier});
    Concept* made = createConcept_(root, type);
    loading_.pop_back();
    return made;
}

void ConceptEditor::ReloadConcept(const std::string& type) {
    auto* entry = concepts_.Find(type);
    if (entry == nullptr) {
        return;
    }
    Concept* loaded = entry->value;
    concepts_.Erase(type);
    loaded->Deinit();
    delete loaded;
}

void ConceptEditor::deleteConcepts_() {
    for (auto& entry : concepts_) {
        entry.value->Deinit();
        delete entry.value;
    }
    concepts_.Clear();
}

void ConceptEditor::Deinit() {
    deleteConcepts_();
    files_.Clear();
}

Concept* ConceptEditor::createConcept_(const FileObjectSubNode* source, const std::string& type) {
    auto* made = new Concept(this);
    made->Name(text(source, "Name"));
    made->Type(type);
    readComponents_(source, made);
    forEachObject(source, "Children", [&](const FileObjectSubNode* item, size_t) {
        const std::string childType = text(item, "Type");
        Concept* child = nullptr;
        if (childType.empty()) {
            child = createConcept_(item, "");
        } else {
            child = specialization_(childType, made->Name());
            if (child == nullptr) {
                return;
            }
            specializeConcept_(item, child);
        }
        made->AddChild(child);
    });
    return made;
}

Concept* ConceptEditor::specialization_(const std::string& type, const std::string& within) {
    Concept* base = ConceptByType(type);
    if (base == nullptr) {
        Log::Warning("%s: concept \"%s\": child of type \"%s\" skipped, the type cannot be loaded", sourceName_(),
                     within.c_str(), type.c_str());
        return nullptr;
    }
    return base->SpecializeClone();
}

// A component listed twice keeps its first item: its attributes exist once.
void ConceptEditor::readComponents_(const FileObjectSubNode* source, Concept* target) {
    forEachObject(source, "Components", [&](const FileObjectSubNode* item, size_t) {
        const std::string system = ComponentSystem(*item);
        const unsigned typeId = GameFactory::SystemId(system);
        if (typeId >= typeCount_ || !ConceptBuilder::KnownType(typeId)) {
            Log::Warning("%s: concept \"%s\": component \"%s\" is not an entity system here; skipped", sourceName_(),
                         target->Name().c_str(), system.c_str());
            return;
        }
        if (target->ComponentExists(typeId)) {
            Log::Warning("%s: concept \"%s\": component \"%s\" listed twice; the second is skipped", sourceName_(),
                         target->Name().c_str(), system.c_str());
            return;
        }
        target->AttachComponent(typeId);
        for (const Talvek::Attribute* descriptor : EntitySystem::GetAttributeTable(typeId).Attributes()) {
            Concept::Attribute* attribute =
                target->CreateAttribute(typeId, descriptor->name, descriptor->type, descriptor->size);
            attribute->descriptor = descriptor;
            // The default first, so that a vector that names only some of its members keeps
            // the default of the others.
            if (!descriptor->setDefault.Empty()) {
                descriptor->setDefault(attribute->value.data());
            }
            const FileSubNode* node = IsAttributeKey(*item, descriptor->name) ? (*item)[descriptor->name] : nullptr;
            if (node != nullptr && !descriptor->deserialize.Empty()) {
                descriptor->deserialize(AttributeReadParam{attribute->value.data(), node});
            }
        }
    });
}

void ConceptEditor::specializeConcept_(const FileObjectSubNode* source, Concept* target) {
    const std::string name = text(source, "Name");
    if (!name.empty()) {
        target->Name(name);
    }
    forEachObject(source, "Components", [&](const FileObjectSubNode* item, size_t) {
        const std::string system = ComponentSystem(*item);
        const unsigned typeId = GameFactory::SystemId(system);
        if (!target->ComponentExists(typeId)) {
            Log::Warning("%s: concept \"%s\" has no component \"%s\" to override; skipped", sourceName_(),
                         target->Name().c_str(), system.c_str());
            return;
        }
        for (unsigned position = 0; position < target->AttributeCount(typeId); ++position) {
            const Concept::Attribute* resolved = target->ResolveAttribute(typeId, position);
            const FileSubNode* node = IsAttributeKey(*item, resolved->name) ? (*item)[resolved->name] : nullptr;
            if (node == nullptr) {
                continue;
            }
            Concept::Attribute* own = target->SpecializeAttribute(typeId, position);
            if (own->descriptor != nullptr && !own->descriptor->deserialize.Empty()) {
                own->descriptor->deserialize(AttributeReadParam{own->value.data(), node});
            }
        }
    });
    forEachObject(source, "Children", [&](const FileObjectSubNode* item, size_t i) {
        if (i >= target->ChildCount()) {
            Log::Warning("%s: concept \"%s\" has no child %zu to override; skipped", sourceName_(),
                         target->Name().c_str(), i);
            return;
        }
        specializeConcept_(item, target->ChildByIndex(static_cast<unsigned>(i)));
    });
}

}  // namespace Talvek
