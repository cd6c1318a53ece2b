#include "engine/foundation/data/DataFileIOYAML.h"

#include <yaml.h>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {

namespace {

const char* const ArrayItemName = "ArrayItem";

// Pulls events from a libyaml parser over the location's bytes; every failure is logged once
// with the file's name.
class EventReader {
public:
    explicit EventReader(const DataLocation& location) : file_(location.Identifier().c_str()) {
        yaml_parser_initialize(&parser_);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(location.Memory()),
                                     location.Size());
    }
    ~EventReader() {
        yaml_event_delete(&event_);
        yaml_parser_delete(&parser_);
    }
    EventReader(const EventReader&) = delete;
    EventReader& operator=(const EventReader&) = delete;

    // Replaces the current event by the next one; false (logged) on a syntax error and at the
    // end of the events.
    bool Next(const char* atEnd = "the document ends inside its top-level mapping") {
        yaml_event_delete(&event_);
        if (yaml_parser_parse(&parser_, &event_) == 0) {
            event_ = yaml_event_t{};
            Fail("YAML error at line %zu, column %zu: %s", parser_.problem_mark.line + 1,
                 parser_.problem_mark.column + 1, parser_.problem != nullptr ? parser_.problem : "unknown");
            return false;
        }
        if (event_.type == YAML_NO_EVENT || event_.type == YAML_STREAM_END_EVENT) {
            Fail(atEnd);
            return false;
        }
        return true;
    }

    yaml_event_type_t Type() const { return event_.type; }
    std::string Scalar() const {
        return std::string(reinterpret_cast<const char*>(event_.data.scalar.value), event_.data.scalar.length);
    }
    size_t Line() const { return event_.start_mark.line + 1; }

    template <class... Args>
    void Fail(const char* format, Args... args) {
        if (failed_) {
            return;
        }
        failed_ = true;
        char what[512];
        std::snprintf(what, sizeof(what), format, args...);
        Log::Error("%s: %s", file_, what);
    }
    void Fail(const char* what) { Fail("%s", what); }

private:
    const char* file_;
    yaml_parser_t parser_{};
    yaml_event_t event_{};
    bool failed_ = false;
};

FileSubNode* generateTree_(EventReader& reader, unsigned depth);

// Builds the node of a value whose first event is current: a scalar, or a collection.
// Other events (an alias) give no node. Sets failed when the value cannot be built.
FileSubNode* buildValue(EventReader& reader, unsigned depth, bool& failed) {
    switch (reader.Type()) {
        case YAML_SCALAR_EVENT: {
            auto* data = new FileDataSubNode(reader.Scalar());
            return data;
        }
        case YAML_MAPPING_START_EVENT:
        case YAML_SEQUENCE_START_EVENT: {
            FileSubNode* node = generateTree_(reader, depth + 1);
            failed = node == nullptr;
            return node;
        }
        default:
            return nullptr;
    }
}

FileSubNode* buildMapping(EventReader& reader, unsigned depth) {
    auto* object = new FileObjectSubNode();
    while (reader.Next()) {
        if (reader.Type() == YAML_MAPPING_END_EVENT) {
            return object;
        }
        if (reader.Type() != YAML_SCALAR_EVENT) {
            reader.Fail("line %zu: a mapping key that is not a plain value", reader.Line());
            break;
        }
        std::string key = reader.Scalar();
        if (!reader.Next()) {
            break;
        }
        bool failed = false;
        FileSubNode* child = buildValue(reader, depth, failed);
        if (failed) {
            break;
        }
        if (child != nullptr) {
            child->Name(std::move(key));
            object->AddChild(child);
        }
    }
    delete object;
    return nullptr;
}

FileSubNode* buildSequence(EventReader& reader, unsigned depth) {
    auto* array = new FileArraySubNode();
    while (reader.Next()) {
        if (reader.Type() == YAML_SEQUENCE_END_EVENT) {
            return array;
        }
        bool failed = false;
        FileSubNode* element = buildValue(reader, depth, failed);
        if (failed) {
            break;
        }
        if (element != nullptr) {
            element->Name(ArrayItemName);
            array->AddChild(element);
        }
    }
    delete array;
    return nullptr;
}

// Builds one collection from its start event (the current event); null on failure.
FileSubNode* generateTree_(EventReader& reader, unsigned depth) {
    if (depth > DataFileIO::MaxDepth) {
        reader.Fail("line %zu: nested deeper than %u levels", reader.Line(), DataFileIO::MaxDepth);
        return nullptr;
    }
    if (reader.Type() == YAML_MAPPING_START_EVENT) {
        return buildMapping(reader, depth);
    }
    if (reader.Type() == YAML_SEQUENCE_START_EVENT) {
        return buildSequence(reader, depth);
    }
    return nullptr;
}

// Drives a libyaml emitter whose output is appended to a string. After the first refused
// event nothing more is emitted.
class EventWriter {
public:
    EventWriter() {
        yaml_emitter_initialize(&emitter_);
        yaml_emitter_set_output(&emitter_, &EventWriter::append_, &text_);
    }
    ~EventWriter() { yaml_emitter_delete(&emitter_); }
    EventWriter(const EventWriter&) = delete;
    EventWriter& operator=(const EventWriter&) = delete;

    bool StreamStart() {
        yaml_event_t event;
        return emit_(yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING), event, "stream start");
    }
    bool StreamEnd() {
        yaml_event_t event;
        return emit_(yaml_stream_end_event_initialize(&event), event, "stream end");
    }
    bool DocumentStart() {
        yaml_event_t event;
        return emit_(yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1), event,
                     "document start");
    }
    bool DocumentEnd() {
        yaml_event_t event;
        return emit_(yaml_document_end_event_initialize(&event, 1), event, "document end");
    }
    bool MappingStart() {
        yaml_event_t event;
        return emit_(yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE),
                     event, "mapping");
    }
    bool MappingEnd() {
        yaml_event_t event;
        return emit_(yaml_mapping_end_event_initialize(&event), event, "mapping end");
    }
    bool SequenceStart() {
        yaml_event_t event;
        return emit_(yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE),
                     event, "sequence");
    }
    bool SequenceEnd() {
        yaml_event_t event;
        return emit_(yaml_sequence_end_event_initialize(&event), event, "sequence end");
    }
    // A plain scalar where plain style is possible; libyaml quotes it otherwise.
    bool Scalar(const std::string& text) {
        yaml_event_t event;
        const int made = yaml_scalar_event_initialize(
            &event, nullptr, nullptr, reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.data())),
            static_cast<int>(text.size()), 1, 1, YAML_PLAIN_SCALAR_STYLE);
        return emit_(made, event, text.c_str());
    }

    // Emits the node; when its key or start is refused, the rest of it is skipped.
    bool Node(const FileSubNode& node, bool keyForData, bool keyForCollection) {
        switch (node.Type()) {
            case FileSubNode::DataNode:
                if (keyForData && !Scalar(node.NameRef())) {
                    return false;
                }
                return Scalar(static_cast<const FileDataSubNode&>(node).AsString());
            case FileSubNode::ArrayNode: {
                if ((keyForCollection && !Scalar(node.NameRef())) || !SequenceStart()) {
                    return false;
                }
                const auto& array = static_cast<const FileArraySubNode&>(node);
                for (size_t i = 0; i < array.Size(); ++i) {
                    if (!Node(*array[i], false, false)) {
                        return false;
                    }
                }
                return SequenceEnd();
            }
            case FileSubNode::ObjectNode: {
                if ((keyForCollection && !Scalar(node.NameRef())) || !MappingStart()) {
                    return false;
                }
                for (const FileSubNode* child : static_cast<const FileObjectSubNode&>(node)) {
                    if (!Node(*child, true, true)) {
                        return false;
                    }
                }
                return MappingEnd();
            }
        }
        return false;
    }

    std::string& Text() { return text_; }

private:
    static int append_(void* data, unsigned char* buffer, size_t size) {
        static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
        return 1;
    }

    // The emitter owns the event once it is handed over, whether it takes it or not.
    bool emit_(int made, yaml_event_t& event, const char* what) {
        if (failed_) {
            if (made != 0) {
                yaml_event_delete(&event);
            }
            return false;
        }
        if (made == 0) {
            failed_ = true;
            Log::Error("YAML writer: cannot express \"%.60s\" (not UTF-8 text?); the text stops there", what);
            return false;
        }
        if (yaml_emitter_emit(&emitter_, &event) == 0) {
            failed_ = true;
            Log::Error("YAML writer: refused at \"%.60s\": %s; the text stops there", what,
                       emitter_.problem != nullptr ? emitter_.problem : "unknown");
            return false;
        }
        return true;
    }

    yaml_emitter_t emitter_{};
    std::string text_;
    bool failed_ = false;
};

}  // namespace

bool DataFileIOYAML::Read(const DataLocation& location) {
    if (!beginRead_(location)) {
        return false;
    }
    EventReader reader(location);
    // Skip what comes before the first collection: stream and document start, or a lone
    // top-level scalar (which leaves no collection and so fails at the end of the events).
    do {
        if (!reader.Next("the document has no top-level mapping")) {
            return false;
        }
    } while (reader.Type() != YAML_MAPPING_START_EVENT && reader.Type() != YAML_SEQUENCE_START_EVENT);
    if (reader.Type() != YAML_MAPPING_START_EVENT) {
        reader.Fail("line %zu: the top level is a sequence, not a mapping", reader.Line());
        return false;
    }
    if (!reader.Next()) {
        return false;
    }
    if (reader.Type() != YAML_SCALAR_EVENT) {
        reader.Fail(reader.Type() == YAML_MAPPING_END_EVENT ? "the top-level mapping is empty"
                                                            : "the top-level key is not a plain value");
        return false;
    }
    std::string rootName = reader.Scalar();
    if (!reader.Next()) {
        return false;
    }
    if (reader.Type() != YAML_MAPPING_START_EVENT) {
        reader.Fail("line %zu: the value of the top-level key \"%s\" is not a mapping", reader.Line(),
                    rootName.c_str());
        return false;
    }
    FileSubNode* top = generateTree_(reader, 1);
    if (top == nullptr) {
        return false;
    }
    auto* parsed = static_cast<FileObjectSubNode*>(top);
    parsed->Name(std::move(rootName));
    finishRead_(std::move(*parsed));
    delete parsed;
    return true;
}

void DataFileIOYAML::Write(const std::string& path) { writeFile_(path, AsString()); }

std::string DataFileIOYAML::AsString() {
    EventWriter writer;
    if (Root() != nullptr && writer.StreamStart() && writer.DocumentStart() && writer.MappingStart() &&
        writer.Node(*Root(), true, true) && writer.MappingEnd() && writer.DocumentEnd()) {
        writer.StreamEnd();
    }
    return std::move(writer.Text());
}

}  // namespace Talvek
