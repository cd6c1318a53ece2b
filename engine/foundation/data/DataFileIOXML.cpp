#include "engine/foundation/data/DataFileIOXML.h"

#include <cstring>
#include <memory>

#include <tinyxml.h>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {

namespace {

size_t skipPast(const std::string& text, size_t from, const char* end) {
    const size_t found = text.find(end, from);
    return found == std::string::npos ? text.size() : found + std::strlen(end);
}

// The deepest element nesting the text can reach, counted from its markup: TinyXML parses
// nested elements by recursion, so deep documents are refused before it sees them. Comments,
// CDATA, declarations and quoted attribute values are skipped; the count is never below the
// depth TinyXML would reach.
unsigned elementDepth(const std::string& text, unsigned limit) {
    unsigned depth = 0;
    unsigned deepest = 0;
    size_t i = text.find('<');
    while (i < text.size()) {
        if (text.compare(i, 4, "<!--") == 0) {
            i = skipPast(text, i + 4, "-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            i = skipPast(text, i + 9, "]]>");
        } else if (text.compare(i, 2, "<?") == 0) {
            i = skipPast(text, i + 2, "?>");
        } else if (text.compare(i, 2, "<!") == 0) {
            i = skipPast(text, i + 2, ">");
        } else if (text.compare(i, 2, "</") == 0) {
            depth = depth > 0 ? depth - 1 : 0;
            i = skipPast(text, i + 2, ">");
        } else {
            char quote = 0;
            size_t j = i + 1;
            for (; j < text.size(); ++j) {
                const char c = text[j];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            const bool selfClosing = j < text.size() && text[j - 1] == '/';
            if (!selfClosing && ++depth > deepest) {
                deepest = depth;
                if (deepest > limit) {
                    return deepest;
                }
            }
            i = j + 1;
        }
        i = text.find('<', i);
    }
    return deepest;
}

FileSubNode* deserialize_(const TiXmlElement& element);

// An object or array node holding the element's child elements, converted in document order.
template <class Collection>
Collection* collectionOf(const TiXmlElement& element) {
    auto* node = new Collection();
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        node->AddChild(deserialize_(*child));
    }
    return node;
}

FileSubNode* deserialize_(const TiXmlElement& element) {
    const char* type = element.Attribute("type");
    const TiXmlNode* first = element.FirstChild();
    FileSubNode* node = nullptr;
    if (type != nullptr && std::strcmp(type, "array") == 0) {
        node = collectionOf<FileArraySubNode>(element);
    } else if (type != nullptr || (first != nullptr && first->ToText() == nullptr)) {
        node = collectionOf<FileObjectSubNode>(element);
    } else {
        node = new FileDataSubNode(first != nullptr ? std::string(first->Value()) : std::string());
    }
    node->Name(element.Value());
    return node;
}

void serialize_(TiXmlElement* parent, const FileSubNode* node) {
    if (parent == nullptr || node == nullptr) {
        return;
    }
    auto* element = new TiXmlElement(node->NameRef());
    switch (node->Type()) {
        case FileSubNode::ObjectNode:
            for (const FileSubNode* child : *static_cast<const FileObjectSubNode*>(node)) {
                serialize_(element, child);
            }
            break;
        case FileSubNode::ArrayNode: {
            const auto* array = static_cast<const FileArraySubNode*>(node);
            element->SetAttribute("type", "array");
            for (size_t i = 0; i < array->Size(); ++i) {
                serialize_(element, (*array)[i]);
            }
            break;
        }
        case FileSubNode::DataNode:
            element->LinkEndChild(new TiXmlText(static_cast<const FileDataSubNode*>(node)->AsString()));
            break;
    }
    parent->LinkEndChild(element);
}

}  // namespace

bool DataFileIOXML::Read(const DataLocation& location) {
    if (!beginRead_(location)) {
        return false;
    }
    const char* file = location.Identifier().c_str();
    const std::string text(location.Memory(), location.Size());
    if (elementDepth(text, MaxDepth) > MaxDepth) {
        Log::Error("%s: elements nested deeper than %u levels", file, MaxDepth);
        return false;
    }
    TiXmlDocument document;
    document.Parse(text.c_str());
    if (document.Error()) {
        Log::Error("%s: XML error at line %d, column %d: %s", file, document.ErrorRow(), document.ErrorCol(),
                   document.ErrorDesc());
        return false;
    }
    const TiXmlElement* top = document.RootElement();
    if (top == nullptr) {
        Log::Error("%s: the document has no element", file);
        return false;
    }
    std::unique_ptr<FileObjectSubNode> parsed(collectionOf<FileObjectSubNode>(*top));
    parsed->Name(top->Value());
    finishRead_(std::move(*parsed));
    return true;
}

void DataFileIOXML::Write(const std::string& path) { writeFile_(path, AsString()); }

std::string DataFileIOXML::AsString() {
    if (Root() == nullptr) {
        return {};
    }
    TiXmlDocument document;
    auto* top = new TiXmlElement(Root()->NameRef());
    document.LinkEndChild(top);
    for (const FileSubNode* child : *Root()) {
        serialize_(top, child);
    }
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    return printer.Str();
}

}  // namespace Talvek
