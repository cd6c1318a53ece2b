// The in-memory tree of every text data file (settings, concepts, behaviour trees, any
// YAML, JSON or XML document): objects with named children, arrays of elements and typeless
// data leaves read as bool, integer, float or string on demand.
// A parent owns its children and deletes them with itself; a node has at most one parent.
// A tree is not shared between threads while it is changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Talvek {

class FileSubNode {
public:
    enum FileSubNodeType : uint32_t {
        ObjectNode = 0,
        DataNode = 1,
        ArrayNode = 2,
    };

    explicit FileSubNode(FileSubNodeType type) : type_(type) {}
    FileSubNode(const FileSubNode&) = default;
    FileSubNode& operator=(const FileSubNode&) = default;
    virtual ~FileSubNode() = default;

    // True when the other node has this node's kind and equal content (names are not
    // compared); a node of another kind is never equal.
    virtual bool Equals(const FileSubNode& other) const = 0;
    friend bool operator==(const FileSubNode& a, const FileSubNode& b) { return a.Equals(b); }

    std::string Name() const { return name_; }
    const std::string& NameRef() const { return name_; }
    // Renames the node; a node that sits in an object must be removed before renaming.
    void Name(std::string name) { name_ = std::move(name); }
    FileSubNodeType Type() const { return type_; }
    unsigned Hint() const { return hint_; }
    void Hint(unsigned hint) { hint_ = hint; }

protected:
    std::string name_;
    FileSubNodeType type_;
    unsigned hint_ = 0;
};

// A deep copy of any node, cloned by its kind (the caller owns the result).
FileSubNode* CloneFileSubNode(const FileSubNode& node);

// The name predicate of every lookup of an object's child: exact, case-sensitive.
struct FileObjectFind {
    std::string_view name;
    bool operator()(const FileSubNode* node) const { return node->NameRef() == name; }
};

// Orders an object's children by name, byte-wise (the order of std::string).
struct FileObjectSort {
    using is_transparent = void;
    bool operator()(const FileSubNode* a, const FileSubNode* b) const {
        return a->NameRef() < b->NameRef();
    }
    bool operator()(const FileSubNode* a, std::string_view b) const { return a->NameRef() < b; }
    bool operator()(std::string_view a, const FileSubNode* b) const { return a < b->NameRef(); }
};

class FileDataSubNode : public FileSubNode {
public:
    FileDataSubNode() : FileSubNode(DataNode) {}
    FileDataSubNode(const FileDataSubNode&) = default;
    FileDataSubNode& operator=(const FileDataSubNode&) = default;

    // A leaf holding the value as text (see SetValue).
    template <class T>
        requires(!std::is_base_of_v<FileSubNode, T>)
    explicit FileDataSubNode(const T& value) : FileSubNode(DataNode) {
        SetValue(value);
    }

    // Sets the text to the value as a string stream writes it with bool-alpha set: "true"
    // or "false", decimal integers, strings as they are, floats with 6 significant digits.
    template <class T>
    void SetValue(const T& value) {
        if constexpr (std::is_pointer_v<T> && std::is_convertible_v<const T&, std::string_view>) {
            // A null C string is written as the empty text.
            text_ = value != nullptr ? std::string_view(value) : std::string_view();
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            text_ = std::string_view(value);
        } else {
            std::ostringstream stream;
            stream.setf(std::ios::boolalpha);
            stream << value;
            text_ = stream.str();
        }
    }

    bool Equals(const FileSubNode& other) const override;

    const std::string& AsString() const { return text_; }
    bool IsString() const { return true; }
    // True only when the text, lower-cased, is exactly "true".
    bool AsBool() const;
    // True when the lower-cased text is exactly "true" or "false".
    bool IsBool() const;
    // The longest numeric prefix after leading white space (12abc gives 12); 0 when none.
    float AsF32() const;
    // The integer prefix after leading white space (7.9 gives 7, -1 wraps to 4294967295,
    // values too large give 4294967295); 0 when none.
    uint32_t AsU32() const;
    // True when a float can be parsed from the start of the text.
    bool IsFloat() const;

private:
    std::string text_;
};

class FileArraySubNode;

class FileObjectSubNode : public FileSubNode {
public:
    using Children = std::set<FileSubNode*, FileObjectSort>;
    using Iterator = Children::const_iterator;

    FileObjectSubNode() : FileSubNode(ObjectNode) {}
    FileObjectSubNode(const FileObjectSubNode& other);
    FileObjectSubNode& operator=(const FileObjectSubNode& other);
    // Takes the other node's name, hint and children; the other is left empty.
    FileObjectSubNode(FileObjectSubNode&& other) noexcept;
    FileObjectSubNode& operator=(FileObjectSubNode&& other) noexcept;
    ~FileObjectSubNode() override;

    bool Equals(const FileSubNode& other) const override;

    // Takes ownership; a child of the same name is deleted first. Null is ignored.
    FileSubNode* AddChild(FileSubNode* node);
    FileObjectSubNode* AddObject(const std::string& name);
    FileArraySubNode* AddArray(const std::string& name);
    template <class T>
    FileDataSubNode* AddData(const std::string& name, const T& value, unsigned hint = 0) {
        auto* node = new FileDataSubNode(value);
        node->Name(name);
        node->Hint(hint);
        AddChild(node);
        return node;
    }

    // The child of exactly this name, or null. The typed views also give null when the
    // child is of another kind, so data of an unexpected shape reads as absent.
    FileSubNode* operator[](std::string_view name) const { return find_(name); }
    FileObjectSubNode* Object(std::string_view name) const;
    FileArraySubNode* Array(std::string_view name) const;
    FileDataSubNode* Data(std::string_view name) const;

    // Typed reads of a data child; out receives the default when the child is absent or
    // not a data node.
    void Data(std::string_view name, bool& out, bool fallback) const;
    void Data(std::string_view name, float& out, float fallback) const;
    void Data(std::string_view name, unsigned& out, const unsigned& fallback) const;
    void Data(std::string_view name, std::string& out, std::string fallback) const;

    size_t Count() const { return children_.size(); }
    Iterator Begin() const { return children_.begin(); }
    Iterator End() const { return children_.end(); }
    Iterator begin() const { return children_.begin(); }
    Iterator end() const { return children_.end(); }

    // Unlinks the child with the node's name (or with the given name) without deleting it;
    // the caller owns it afterwards. Nothing happens when no child matches.
    void RemoveChild(FileSubNode* node);
    void RemoveChild(std::string_view name);

    // Deletes every child that the other object holds under the same name, of the same kind
    // and equal as a whole; false when some child of the same name is of another kind.
    bool Diff(const FileObjectSubNode& other);

private:
    FileSubNode* find_(std::string_view name) const;
    void clear_();

    Children children_;
};

class FileArraySubNode : public FileSubNode {
public:
    FileArraySubNode() : FileSubNode(ArrayNode) {}
    // Copies name, hint, the prototype and every element.
    FileArraySubNode(const FileArraySubNode& other);
    // Copies name, hint and every element; the prototype is left as it was.
    FileArraySubNode& operator=(const FileArraySubNode& other);
    FileArraySubNode(FileArraySubNode&& other) noexcept;
    FileArraySubNode& operator=(FileArraySubNode&& other) noexcept;
    ~FileArraySubNode() override;

    bool Equals(const FileSubNode& other) const override;

    // Appends the node (takes ownership; no name check). Null is ignored.
    FileSubNode* AddChild(FileSubNode* node);
    FileObjectSubNode* AddObject(const std::string& name);
    FileArraySubNode* AddArray(const std::string& name);
    template <class T>
    FileDataSubNode* AddData(const std::string& name, const T& value) {
        auto* node = new FileDataSubNode(value);
        node->Name(name);
        AddChild(node);
        return node;
    }

    size_t Size() const { return elements_.size(); }
    // Element i, or null when i is at or past Size; the typed views also give null for an
    // element of another kind.
    FileSubNode* operator[](size_t i) const { return i < elements_.size() ? elements_[i] : nullptr; }
    FileObjectSubNode* Object(size_t i) const;
    FileArraySubNode* Array(size_t i) const;
    FileDataSubNode* Data(size_t i) const;

    // Deletes the elements from position n on; an n at or past Size changes nothing (the
    // array never grows, so every slot always holds a node).
    void Resize(size_t n);

    // Stores a deep copy of the node as the template of new elements (null clears it).
    void Prototype(const FileSubNode* node);
    FileSubNode* Prototype() const { return prototype_; }

private:
    void clear_();

    std::vector<FileSubNode*> elements_;
    FileSubNode* prototype_ = nullptr;
};

}  // namespace Talvek
