#include "engine/foundation/data/FileSubNode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Talvek {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Compares the text, lower-cased, with a lower-case word.
bool equalsLowered(const std::string& text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != word[i]) {
            return false;
        }
    }
    return true;
}

// The text after leading white space and an optional sign, with the sign's value.
std::string_view unsignedPart(const std::string& text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return std::string_view(text).substr(i);
}

// Parses the longest decimal float prefix, as a string stream reads a float but locale-free.
// Infinity and NaN names are not numbers here; a value past the float range saturates.
bool parseFloatPrefix(const std::string& text, float& value) {
    bool negative = false;
    std::string_view digits = unsignedPart(text, negative);
    if (digits.empty()) {
        return false;
    }
    const char first = digits.front();
    const bool startsNumber = (first >= '0' && first <= '9') ||
                              (first == '.' && digits.size() > 1 && digits[1] >= '0' && digits[1] <= '9');
    if (!startsNumber) {
        return false;
    }
    float parsed = 0.0f;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed,
                                        std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Either far too large or far too small: tell them apart by the exponent's sign.
        const std::string_view rest(digits.data(), static_cast<size_t>(end - digits.data()));
        const size_t e = rest.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-';
        parsed = tiny ? 0.0f : std::numeric_limits<float>::max();
    } else if (error != std::errc()) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

// The node under the typed view of its kind, or null when it is absent or of another kind.
template <class T>
T* viewAs(FileSubNode* node, FileSubNode::FileSubNodeType kind) {
    return node != nullptr && node->Type() == kind ? static_cast<T*>(node) : nullptr;
}

}  // namespace

FileSubNode* CloneFileSubNode(const FileSubNode& node) {
    switch (node.Type()) {
        case FileSubNode::ObjectNode:
            return new FileObjectSubNode(static_cast<const FileObjectSubNode&>(node));
        case FileSubNode::DataNode:
            return new FileDataSubNode(static_cast<const FileDataSubNode&>(node));
        case FileSubNode::ArrayNode:
            return new FileArraySubNode(static_cast<const FileArraySubNode&>(node));
    }
    return nullptr;
}

// ---- data ----

bool FileDataSubNode::Equals(const FileSubNode& other) const {
    return other.Type() == DataNode && static_cast<const FileDataSubNode&>(other).text_ == text_;
}

bool FileDataSubNode::AsBool() const { return equalsLowered(text_, "true"); }

bool FileDataSubNode::IsBool() const {
    return equalsLowered(text_, "true") || equalsLowered(text_, "false");
}

float FileDataSubNode::AsF32() const {
    float value = 0.0f;
    return parseFloatPrefix(text_, value) ? value : 0.0f;
}

bool FileDataSubNode::IsFloat() const {
    float value = 0.0f;
    return parseFloatPrefix(text_, value);
}

uint32_t FileDataSubNode::AsU32() const {
    bool negative = false;
    std::string_view digits = unsignedPart(text_, negative);
    uint64_t value = 0;
    size_t i = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(digits[i] - '0');
        if (value > std::numeric_limits<uint32_t>::max()) {
            return std::numeric_limits<uint32_t>::max();
        }
    }
    if (i == 0) {
        return 0;
    }
    // A negative number wraps as an unsigned read does, so an int reads back its own bits.
    const auto result = static_cast<uint32_t>(value);
    return negative ? 0u - result : result;
}

// ---- object ----

FileObjectSubNode::FileObjectSubNode(const FileObjectSubNode& other) : FileSubNode(other) {
    for (const FileSubNode* child : other.children_) {
        AddChild(CloneFileSubNode(*child));
    }
}

FileObjectSubNode& FileObjectSubNode::operator=(const FileObjectSubNode& other) {
    if (this == &other) {
        return *this;
    }
    // Copy first: the source may be a descendant of this node.
    FileObjectSubNode copy(other);
    *this = std::move(copy);
    return *this;
}

FileObjectSubNode::FileObjectSubNode(FileObjectSubNode&& other) noexcept
    : FileSubNode(other), children_(std::move(other.children_)) {
    other.children_.clear();
}

FileObjectSubNode& FileObjectSubNode::operator=(FileObjectSubNode&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    clear_();
    FileSubNode::operator=(other);
    children_.swap(other.children_);
    return *this;
}

FileObjectSubNode::~FileObjectSubNode() { clear_(); }

void FileObjectSubNode::clear_() {
    for (FileSubNode* child : children_) {
        delete child;
    }
    children_.clear();
}

bool FileObjectSubNode::Equals(const FileSubNode& other) const {
    if (other.Type() != ObjectNode) {
        return false;
    }
    const auto& that = static_cast<const FileObjectSubNode&>(other);
    if (children_.size() != that.children_.size()) {
        return false;
    }
    auto a = children_.begin();
    auto b = that.children_.begin();
    for (; a != children_.end(); ++a, ++b) {
        if ((*a)->Type() != (*b)->Type() || !(**a == **b)) {
            return false;
        }
    }
    return true;
}

FileSubNode* FileObjectSubNode::AddChild(FileSubNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    auto existing = children_.find(std::string_view(node->NameRef()));
    if (existing != children_.end()) {
        FileSubNode* old = *existing;
        children_.erase(existing);
        if (old != node) {
            delete old;
        }
    }
    children_.insert(node);
    return node;
}

FileObjectSubNode* FileObjectSubNode::AddObject(const std::string& name) {
    auto* node = new FileObjectSubNode();
    node->Name(name);
    AddChild(node);
    return node;
}

FileArraySubNode* FileObjectSubNode::AddArray(const std::string& name) {
    auto* node = new FileArraySubNode();
    node->Name(name);
    AddChild(node);
    return node;
}

FileSubNode* FileObjectSubNode::find_(std::string_view name) const {
    auto found = children_.find(name);
    return found != children_.end() ? *found : nullptr;
}

FileObjectSubNode* FileObjectSubNode::Object(std::string_view name) const {
    return viewAs<FileObjectSubNode>(find_(name), ObjectNode);
}

FileArraySubNode* FileObjectSubNode::Array(std::string_view name) const {
    return viewAs<FileArraySubNode>(find_(name), ArrayNode);
}

FileDataSubNode* FileObjectSubNode::Data(std::string_view name) const {
    return viewAs<FileDataSubNode>(find_(name), DataNode);
}

void FileObjectSubNode::Data(std::string_view name, bool& out, bool fallback) const {
    const FileDataSubNode* node = Data(name);
    out = node != nullptr ? node->AsBool() : fallback;
}

void FileObjectSubNode::Data(std::string_view name, float& out, float fallback) const {
    const FileDataSubNode* node = Data(name);
    out = node != nullptr ? node->AsF32() : fallback;
}

void FileObjectSubNode::Data(std::string_view name, unsigned& out, const unsigned& fallback) const {
    const FileDataSubNode* node = Data(name);
    out = node != nullptr ? node->AsU32() : fallback;
}

void FileObjectSubNode::Data(std::string_view name, std::string& out, std::string fallback) const {
    const FileDataSubNode* node = Data(name);
    out = node != nullptr ? node->AsString() : std::move(fallback);
}

void FileObjectSubNode::RemoveChild(FileSubNode* node) {
    if (node != nullptr) {
        RemoveChild(std::string_view(node->NameRef()));
    }
}

void FileObjectSubNode::RemoveChild(std::string_view name) {
    auto found = children_.find(name);
    if (found != children_.end()) {
        children_.erase(found);
    }
}

bool FileObjectSubNode::Diff(const FileObjectSubNode& other) {
    bool result = true;
    // Removing a child never changes the verdict on the others, so one pass gives what a
    // walk restarted after every removal gives.
    for (auto it = children_.begin(); it != children_.end();) {
        FileSubNode* child = *it;
        const FileSubNode* match = other.find_(child->NameRef());
        if (match == nullptr) {
            ++it;
        } else if (match->Type() != child->Type()) {
            result = false;
            ++it;
        } else if (*child == *match) {
            it = children_.erase(it);
            delete child;
        } else {
            ++it;
        }
    }
    return result;
}

// ---- array ----

FileArraySubNode::FileArraySubNode(const FileArraySubNode& other) : FileSubNode(other) {
    if (other.prototype_ != nullptr) {
        prototype_ = CloneFileSubNode(*other.prototype_);
    }
    elements_.reserve(other.elements_.size());
    for (const FileSubNode* element : other.elements_) {
        AddChild(CloneFileSubNode(*element));
    }
}

FileArraySubNode& FileArraySubNode::operator=(const FileArraySubNode& other) {
    if (this == &other) {
        return *this;
    }
    std::vector<FileSubNode*> copies;
    copies.reserve(other.elements_.size());
    for (const FileSubNode* element : other.elements_) {
        copies.push_back(CloneFileSubNode(*element));
    }
    clear_();
    FileSubNode::operator=(other);
    elements_ = std::move(copies);
    return *this;
}

FileArraySubNode::FileArraySubNode(FileArraySubNode&& other) noexcept
    : FileSubNode(other), elements_(std::move(other.elements_)), prototype_(other.prototype_) {
    other.elements_.clear();
    other.prototype_ = nullptr;
}

FileArraySubNode& FileArraySubNode::operator=(FileArraySubNode&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    clear_();
    FileSubNode::operator=(other);
    elements_.swap(other.elements_);
    return *this;
}

FileArraySubNode::~FileArraySubNode() {
    clear_();
    delete prototype_;
}

void FileArraySubNode::clear_() {
    for (FileSubNode* element : elements_) {
        delete element;
    }
    elements_.clear();
}

bool FileArraySubNode::Equals(const FileSubNode& other) const {
    if (other.Type() != ArrayNode) {
        return false;
    }
    const auto& that = static_cast<const FileArraySubNode&>(other);
    if (elements_.size() != that.elements_.size()) {
        return false;
    }
    for (size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i]->Type() != that.elements_[i]->Type() || !(*elements_[i] == *that.elements_[i])) {
            return false;
        }
    }
    return true;
}

FileSubNode* FileArraySubNode::AddChild(FileSubNode* node) {
    if (node != nullptr) {
        elements_.push_back(node);
    }
    return node;
}

FileObjectSubNode* FileArraySubNode::AddObject(const std::string& name) {
    auto* node = new FileObjectSubNode();
    node->Name(name);
    AddChild(node);
    return node;
}

FileArraySubNode* FileArraySubNode::AddArray(const std::string& name) {
    auto* node = new FileArraySubNode();
    node->Name(name);
    AddChild(node);
    return node;
}

FileObjectSubNode* FileArraySubNode::Object(size_t i) const {
    return viewAs<FileObjectSubNode>((*this)[i], ObjectNode);
}

FileArraySubNode* FileArraySubNode::Array(size_t i) const {
    return viewAs<FileArraySubNode>((*this)[i], ArrayNode);
}

FileDataSubNode* FileArraySubNode::Data(size_t i) const {
    return viewAs<FileDataSubNode>((*this)[i], DataNode);
}

void FileArraySubNode::Resize(size_t n) {
    if (n >= elements_.size()) {
        return;
    }
    for (size_t i = n; i < elements_.size(); ++i) {
        delete elements_[i];
    }
    elements_.resize(n);
}

void FileArraySubNode::Prototype(const FileSubNode* node) {
    // Clone before deleting: the node may be the current prototype itself.
    FileSubNode* copy = node != nullptr ? CloneFileSubNode(*node) : nullptr;
    delete prototype_;
    prototype_ = copy;
}

}  // namespace Talvek
