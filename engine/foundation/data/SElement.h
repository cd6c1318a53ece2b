// Typed values in the data tree. A value goes in wrapped in an SElement (its key, the value
// and a hint for the node) through operator<<, and comes out through operator>>. Every writer
// of concepts, worlds, behaviour trees and settings uses these, so the component names below
// are the keys of all component data: vectors "X", "Y", "Z", "W", colours "R", "G", "B", "A",
// boxes "Min" and "Max", each component a float child with hint 2.
// Reading is lenient: a missing component keeps the variable's value, malformed text reads as
// the tree's scalar rules give (false, 0), and a node of the wrong kind changes nothing.
#pragma once

#include <string>

#include "engine/foundation/math/AABB.h"
#include "engine/foundation/math/Color.h"
#include "engine/foundation/data/FileSubNode.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek {

// A value with the key it is stored under and the hint of its node.
template <class T>
struct SElement {
    std::string name;
    T value;
    unsigned hint = 0;
};

// The hint of a float node and of a Vector3 node (the attribute type codes).
constexpr unsigned FloatHint = 2;
constexpr unsigned Vector3Hint = 9;

// Any other value: a data child holding the value as FileDataSubNode::SetValue writes it.
// A child of the same name is replaced.
template <class T>
FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<T>& element) {
    parent.AddData(element.name, element.value, element.hint);
    return parent;
}

// Characters are written as decimal numbers: a char as signed (-5), an unsigned char 0..255.
FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<char>& element);
FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<unsigned char>& element);
// An object child of float components.
FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<Vector2>& element);
FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<Vector3>& element);
FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<Vector4>& element);
FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<Color>& element);
// An object child with the corners "Min" and "Max" as Vector3 objects (hint 9).
FileObjectSubNode& operator<<(FileObjectSubNode& parent, const SElement<AABB>& element);

// Scalars from a data node: bool by AsBool; float and double by AsF32; int, unsigned, short,
// unsigned short and unsigned char take the low bits of AsU32; char is AsF32 truncated toward
// zero, low 8 bits; a string is the text.
const FileSubNode& operator>>(const FileSubNode& node, bool& out);
const FileSubNode& operator>>(const FileSubNode& node, float& out);
const FileSubNode& operator>>(const FileSubNode& node, double& out);
const FileSubNode& operator>>(const FileSubNode& node, int& out);
const FileSubNode& operator>>(const FileSubNode& node, unsigned int& out);
const FileSubNode& operator>>(const FileSubNode& node, short& out);
const FileSubNode& operator>>(const FileSubNode& node, unsigned short& out);
const FileSubNode& operator>>(const FileSubNode& node, char& out);
const FileSubNode& operator>>(const FileSubNode& node, unsigned char& out);
const FileSubNode& operator>>(const FileSubNode& node, std::string& out);
// Composites from an object node, component by component (exact, case-sensitive names).
const FileSubNode& operator>>(const FileSubNode& node, Vector2& out);
const FileSubNode& operator>>(const FileSubNode& node, Vector3& out);
const FileSubNode& operator>>(const FileSubNode& node, Vector4& out);
const FileSubNode& operator>>(const FileSubNode& node, Color& out);
const FileSubNode& operator>>(const FileSubNode& node, AABB& out);

}  // namespace Talvek
