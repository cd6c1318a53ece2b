// Builds in-memory concept blocks for world tests: a tree of names, types, components (a
// type id and its packed record) and children, laid out in one buffer with self-relative
// pointer fields, as a loaded concept file is.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/world/ConceptData.h"

namespace Talvek::Test {

struct ConceptDesc {
    std::string name;
    std::string type;
    std::vector<std::pair<unsigned, std::vector<char>>> components;
    std::vector<ConceptDesc> children;
};

class ConceptBlock {
public:
    explicit ConceptBlock(const ConceptDesc& desc) {
        const std::size_t size = sizeof(ConceptData) + subtreeSize_(desc);
        storage_ = std::make_unique<uint32_t[]>((size + 3) / 4);
        char* cursor = reinterpret_cast<char*>(storage_.get()) + sizeof(ConceptData);
        fill_(*Root(), desc, cursor);
        Root()->size = static_cast<uint32_t>(size);
    }

    ConceptData* Root() const { return reinterpret_cast<ConceptData*>(storage_.get()); }
    std::size_t Size() const { return Root()->size; }

    // The block as a baked concept file holds it: every pointer field a byte offset from the
    // start of the block.
    std::string FileBytes() const {
        BakedImage image;
        image.Allocate(static_cast<uint32_t>(Size()), "concept");
        std::memcpy(image.Data(), storage_.get(), Size());
        teardown_(image, *Root());
        return std::string(image.Data(), Size());
    }

private:
    void teardown_(BakedImage& image, const ConceptData& record) const {
        const auto at = [&](const void* field) {
            return image.Data() + (static_cast<const char*>(field) - reinterpret_cast<const char*>(storage_.get()));
        };
        for (unsigned c = 0; c < record.componentCount; ++c) {
            BakeHelper::PointerTeardown(image, at(&record.Component(c).data), 1);
        }
        for (unsigned c = 0; c < record.childCount; ++c) {
            teardown_(image, record.Child(c));
        }
        BakeHelper::PointerTeardown(image, at(&record.components), 2);
    }

    static std::size_t align_(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

    static std::size_t subtreeSize_(const ConceptDesc& desc) {
        std::size_t size = desc.components.size() * sizeof(ComponentData) + desc.children.size() * sizeof(ConceptData);
        for (const auto& component : desc.components) {
            size += align_(component.second.size());
        }
        for (const ConceptDesc& child : desc.children) {
            size += subtreeSize_(child);
        }
        return size;
    }

    static void fill_(ConceptData& record, const ConceptDesc& desc, char*& cursor) {
        std::memset(static_cast<void*>(&record), 0, sizeof(record));
        BakeHelper::CopyString(record.name, desc.name, ConceptData::NAME_SIZE);
        BakeHelper::CopyString(record.type, desc.type, ConceptData::NAME_SIZE);
        record.componentCount = static_cast<uint32_t>(desc.components.size());
        record.childCount = static_cast<uint32_t>(desc.children.size());
        record.pointerCount = 2;
        auto* components = reinterpret_cast<ComponentData*>(cursor);
        cursor += desc.components.size() * sizeof(ComponentData);
        auto* children = reinterpret_cast<ConceptData*>(cursor);
        cursor += desc.children.size() * sizeof(ConceptData);
        record.components.Set(components);
        record.children.Set(children);
        for (std::size_t c = 0; c < desc.components.size(); ++c) {
            ComponentData& component = components[c];
            const std::vector<char>& data = desc.components[c].second;
            component.typeId = desc.components[c].first;
            component.dataSize = static_cast<uint32_t>(data.size());
            component.pointerCount = 1;
            if (!data.empty()) {
                std::memcpy(cursor, data.data(), data.size());
            }
            component.data.Set(cursor);
            cursor += align_(data.size());
        }
        for (std::size_t c = 0; c < desc.children.size(); ++c) {
            fill_(children[c], desc.children[c], cursor);
        }
    }

    std::unique_ptr<uint32_t[]> storage_;
};

}  // namespace Talvek::Test
