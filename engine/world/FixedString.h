// A text attribute's value: a 256-byte character buffer holding a NUL-terminated text of at
// most 255 characters. It is a plain value (trivially copyable), so columns and packed
// records move it as 256 raw bytes.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace Talvek {

class FixedString {
public:
    static constexpr unsigned CAPACITY = 256;
    static constexpr unsigned MAX_LENGTH = CAPACITY - 1;

    // The empty text.
    FixedString() = default;
    // The first 255 characters of the text (fewer when it holds a NUL), then the terminator.
    FixedString(std::string_view text) { Assign(text); }
    FixedString(const std::string& text) : FixedString(std::string_view(text)) {}
    FixedString(const char* text) : FixedString(std::string_view(text != nullptr ? text : "")) {}

    // Replaces the text, cut to 255 characters.
    void Assign(std::string_view text) {
        std::size_t length = text.size() < MAX_LENGTH ? text.size() : MAX_LENGTH;
        if (const void* nul = std::memchr(text.data(), '\0', length)) {
            length = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
        }
        std::memcpy(chars_, text.data(), length);
        chars_[length] = '\0';
    }

    const char* CStr() const { return chars_; }
    // The text up to its terminator. A value copied in raw from a packed record may lack
    // one; the text then ends at the buffer's end.
    std::string_view View() const { return std::string_view(chars_, strnlen(chars_, CAPACITY)); }
    std::string Str() const { return std::string(View()); }
    std::size_t Length() const { return View().size(); }
    bool Empty() const { return chars_[0] == '\0'; }

    bool operator==(const FixedString& other) const { return View() == other.View(); }
    bool operator==(std::string_view other) const { return View() == other; }
    bool operator==(const char* other) const { return View() == std::string_view(other); }

private:
    char chars_[CAPACITY] = {};
};

static_assert(sizeof(FixedString) == FixedString::CAPACITY);

}  // namespace Talvek
