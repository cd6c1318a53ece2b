/*
 * Splits script source into tokens, one per call to Next. Each call skips blanks and comments,
 * records where the token starts, then picks a path from the first character: word, number, quoted
 * text or operator. The helpers share one cursor, pos_, and get_ is what advances it, so line and
 * column counts stay in step with the text. A partly filled Token is passed by value into the
 * helpers, which add a kind and value or turn it into an Error carrying a message. The source is
 * held as a view, so its text must outlive the lexer.
 */
#include "script/SqLexer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Sq {

namespace {

struct Keyword {
    const char* text;
    Tok kind;
};

// Next compares whole words against this table, so "format" stays an identifier although it starts
// with "for", and the order of entries does not matter. A word added here stops being usable as an
// identifier.
const Keyword kKeywords[] = {
    {"while", Tok::KwWhile}, {"do", Tok::KwDo}, {"if", Tok::KwIf}, {"else", Tok::KwElse},
    {"break", Tok::KwBreak}, {"continue", Tok::KwContinue}, {"return", Tok::KwReturn},
    {"null", Tok::KwNull}, {"function", Tok::KwFunction}, {"local", Tok::KwLocal},
    {"for", Tok::KwFor}, {"foreach", Tok::KwForeach}, {"in", Tok::KwIn}, {"typeof", Tok::KwTypeof},
    {"delete", Tok::KwDelete}, {"switch", Tok::KwSwitch}, {"case", Tok::KwCase},
    {"default", Tok::KwDefault}, {"try", Tok::KwTry}, {"catch", Tok::KwCatch},
    {"throw", Tok::KwThrow}, {"clone", Tok::KwClone}, {"this", Tok::KwThis}, {"true", Tok::KwTrue},
    {"false", Tok::KwFalse}, {"const", Tok::KwConst}, {"enum", Tok::KwEnum}, {"class", Tok::KwClass},
    {"extends", Tok::KwExtends}, {"constructor", Tok::KwConstructor},
    {"instanceof", Tok::KwInstanceof}, {"yield", Tok::KwYield}, {"resume", Tok::KwResume},
    {"static", Tok::KwStatic}, {"base", Tok::KwBase}, {"__LINE__", Tok::KwLine},
    {"__FILE__", Tok::KwFile},
};

// Only ASCII letters and underscore count, so bytes above 127 cannot begin or continue an
// identifier.
bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must check isHex first, because anything outside 0-9 and a-f is treated as an
// upper-case digit. For example, 'C' gives 2 + 10 = 12.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

// At the end of the text it returns '\0' and moves nothing, so extra calls there are harmless.
// Columns count bytes from 1, and a tab adds one.
char Lexer::get_() {
    if (pos_ >= src_.size()) {
        return '\0';
    }
    char c = src_[pos_++];
    if (c == '\n') {
        ++line_;
        column_ = 1;
    } else {
        ++column_;
    }
    return c;
}

// The position and newlineBefore already in tok survive; only the kind and text are replaced.
Token Lexer::error_(Token tok, const char* message) {
    tok.kind = Tok::Error;
    tok.text = message;
    return tok;
}

// Returns false on an unterminated block comment (tok then holds the error).
bool Lexer::skipSpaceAndComments_(Token& tok) {
    for (;;) {
        char c = peek_();
        if (c == '\n') {
            tok.newlineBefore = true;
            get_();
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            get_();
        } else if (c == '#' || (c == '/' && peek_(1) == '/')) {
            // The newline is left for the outer loop, which sets newlineBefore. The pos_ test is
            // what ends the loop when the comment closes the script, since peek_ then keeps
            // returning '\0'.
            while (pos_ < src_.size() && peek_() != '\n') {
                get_();
            }
        } else if (c == '/' && peek_(1) == '*') {
            get_();
            get_();
            for (;;) {
                if (pos_ >= src_.size()) {
                    // Next has not set a position yet, so the error is given the place where the
                    // text ran out, not where the comment began.
                    tok.line = line_;
                    tok.column = column_;
                    tok = error_(tok, "missing \"*/\" in comment");
                    return false;
                }
                if (peek_() == '*' && peek_(1) == '/') {
                    get_();
                    get_();
                    break;
                }
                // A newline inside a block comment counts as a line break before the following
                // token.
                if (peek_() == '\n') {
                    tok.newlineBefore = true;
                }
                get_();
            }
        } else {
            return true;
        }
    }
}

Token Lexer::Next() {
    Token tok;
    if (!skipSpaceAndComments_(tok)) {
        return tok;
    }
    // Taken after skipping and before reading, so later errors from number_ and string_ point at
    // the token's start.
    tok.line = line_;
    tok.column = column_;
    if (pos_ >= src_.size()) {
        tok.kind = Tok::End;
        return tok;
    }
    char c = peek_();
    // The end of the text was handled above, so this '\0' is a real byte in the source. It is not
    // consumed, and another call would report it again.
    if (c == '\0') {
        return error_(tok, "unexpected character in source");
    }
    if (isIdentStart(c)) {
        size_t start = pos_;
        while (isIdentStart(peek_()) || isDigit(peek_())) {
            get_();
        }
        std::string_view word = src_.substr(start, pos_ - start);
        // Keyword tokens leave text empty; the kind alone identifies them.
        for (const Keyword& k : kKeywords) {
            if (word == k.text) {
                tok.kind = k.kind;
                return tok;
            }
        }
        tok.kind = Tok::Identifier;
        tok.text = std::string(word);
        return tok;
    }
    // Must come before the operator switch, or ".5" would be read as a dot followed by 5.
    if (isDigit(c) || (c == '.' && isDigit(peek_(1)))) {
        return number_(tok);
    }
    if (c == '"') {
        get_();
        return string_(tok, '"', false);
    }
    if (c == '@' && peek_(1) == '"') {
        get_();
        get_();
        return string_(tok, '"', true);
    }
    // A character constant reuses the string reader, escapes included, and becomes an Integer: 'A'
    // yields 65. It must decode to exactly one byte, so both '' and 'ab' are errors. The unsigned
    // cast keeps '\xFF' at 255 instead of a possible -1.
    if (c == '\'') {
        get_();
        Token s = string_(tok, '\'', false);
        if (s.kind == Tok::Error) {
            return s;
        }
        if (s.text.size() != 1) {
            return error_(tok, "invalid character constant");
        }
        s.kind = Tok::Integer;
        s.ival = static_cast<unsigned char>(s.text[0]);
        s.text.clear();
        return s;
    }

    get_();
    auto pick = [&](Tok k) { tok.kind = k; return tok; };
    // Consumes the character only on a match, so chained tests in the switch can try alternatives
    // in turn.
    auto next = [&](char expect) {
        if (peek_() == expect) {
            get_();
            return true;
        }
        return false;
    };
    switch (c) {
    case '+': return pick(next('+') ? Tok::Inc : next('=') ? Tok::PlusEq : Tok::Plus);
    case '-': return pick(next('-') ? Tok::Dec : next('=') ? Tok::MinusEq : Tok::Minus);
    case '*': return pick(next('=') ? Tok::StarEq : Tok::Star);
    case '/': return pick(next('=') ? Tok::SlashEq : Tok::Slash);
    case '%': return pick(next('=') ? Tok::PercentEq : Tok::Percent);
    case '&': return pick(next('&') ? Tok::AndAnd : Tok::Amp);
    case '|': return pick(next('|') ? Tok::OrOr : Tok::Pipe);
    case '^': return pick(Tok::Caret);
    case '~': return pick(Tok::Tilde);
    case '!': return pick(next('=') ? Tok::Ne : Tok::Bang);
    case '=': return pick(next('=') ? Tok::Eq : Tok::Assign);
    // The longest match wins: "<=>" passes through "<=" before becoming Cmp3. Because "<-" is one
    // token, "a<-1" gives a, NewSlot, 1 and needs a space to mean a comparison with minus one.
    case '<':
        if (next('<')) return pick(Tok::Shl);
        if (next('-')) return pick(Tok::NewSlot);
        if (next('=')) return pick(next('>') ? Tok::Cmp3 : Tok::Le);
        return pick(Tok::Lt);
    case '>':
        if (next('=')) return pick(Tok::Ge);
        if (next('>')) return pick(next('>') ? Tok::UShr : Tok::Shr);
        return pick(Tok::Gt);
    case '.':
        // Two dots alone are not an ellipsis; the first is returned as Dot and the second is left
        // for the next call.
        if (peek_() == '.' && peek_(1) == '.') {
            get_();
            get_();
            return pick(Tok::Ellipsis);
        }
        return pick(Tok::Dot);
    case ',': return pick(Tok::Comma);
    case ';': return pick(Tok::Semicolon);
    case ':': return pick(next(':') ? Tok::DoubleColon : Tok::Colon);
    case '?': return pick(Tok::Question);
    case '(': return pick(Tok::LParen);
    case ')': return pick(Tok::RParen);
    case '[': return pick(Tok::LBracket);
    case ']': return pick(Tok::RBracket);
    case '{': return pick(Tok::LBrace);
    case '}': return pick(Tok::RBrace);
    case '@': return pick(Tok::At);
    default: return error_(tok, "unexpected character in source");
    }
}

Token Lexer::number_(Token tok) {
    size_t start = pos_;
    if (peek_() == '0' && (peek_(1) == 'x' || peek_(1) == 'X')) {
        get_();
        get_();
        uint32_t value = 0;
        int digits = 0;
        while (isHex(peek_())) {
            value = (value << 4) | uint32_t(hexValue(get_()));
            ++digits;
        }
        // Leading zeros count towards the eight digits, so 0x000000001 is rejected. Eight digits
        // fill all 32 bits, and 0xFFFFFFFF becomes -1.
        if (digits == 0 || digits > 8) {
            return error_(tok, digits ? "too many digits for a hex number" : "expected hex digits after '0x'");
        }
        tok.kind = Tok::Integer;
        tok.ival = int32_t(value);
        return tok;
    }
    bool isFloat = false;
    while (isDigit(peek_())) {
        get_();
    }
    // A dot belongs to the number if a digit follows, as in "1.5", or if neither a letter, an
    // underscore nor another dot does, as in "1.". Otherwise it is left in place, so "1.foo" gives
    // 1, Dot, foo and "1..." keeps its ellipsis.
    if (peek_() == '.' && isDigit(peek_(1))) {
        isFloat = true;
        get_();
        while (isDigit(peek_())) {
            get_();
        }
    } else if (peek_() == '.' && !isIdentStart(peek_(1)) && peek_(1) != '.') {
        isFloat = true;
        get_();
    }
    if (peek_() == 'e' || peek_() == 'E') {
        // Counts the characters before the exponent's digits: 1 for "1e5", 2 for "1e+5". Looking
        // ahead first means nothing is consumed unless a digit is there.
        size_t ahead = 1;
        if (peek_(1) == '+' || peek_(1) == '-') {
            ahead = 2;
        }
        if (!isDigit(peek_(ahead))) {
            return error_(tok, "exponent expected");
        }
        isFloat = true;
        for (size_t k = 0; k < ahead; ++k) {
            get_();
        }
        while (isDigit(peek_())) {
            get_();
        }
    }
    // Rejects "12abc" as a whole instead of splitting it into a number and an identifier.
    if (isIdentStart(peek_())) {
        return error_(tok, "invalid number");
    }
    std::string text(src_.substr(start, pos_ - start));
    if (isFloat) {
        tok.kind = Tok::Float;
        tok.fval = std::strtof(text.c_str(), nullptr);
        return tok;
    }
    // Decimal integers are 32-bit; a larger literal wraps as the machine's integers do.
    uint64_t value = 0;
    // Only digits remain here, and a leading zero has no special meaning: 010 is 10. Checking the
    // limit at every step keeps the 64-bit value from overflowing however long the literal is.
    // Values from 2147483648 to 4294967295 are accepted and turn negative, so 4294967295 becomes
    // -1.
    for (char d : text) {
        value = value * 10 + uint64_t(d - '0');
        if (value > 0xFFFFFFFFull) {
            return error_(tok, "integer constant too large");
        }
    }
    tok.kind = Tok::Integer;
    tok.ival = int32_t(uint32_t(value));
    return tok;
}

// Expects the opening quote to be consumed already. In verbatim mode backslashes and newlines are
// ordinary characters.
Token Lexer::string_(Token tok, char quote, bool verbatim) {
    std::string out;
    for (;;) {
        if (pos_ >= src_.size()) {
            return error_(tok, "unfinished string");
        }
        char c = get_();
        if (c == quote) {
            // A doubled quote stands for one quote in verbatim text: @"a""b" yields a"b.
            if (verbatim && peek_() == quote) {
                get_();
                out.push_back(quote);
                continue;
            }
            break;
        }
        if (c == '\n' && !verbatim) {
            return error_(tok, "newline in a constant");
        }
        if (c == '\\' && !verbatim) {
            char e = get_();
            switch (e) {
            case 't': out.push_back('\t'); break;
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 'v': out.push_back('\v'); break;
            case 'f': out.push_back('\f'); break;
            // Takes just the one zero, so "\012" is a zero byte followed by the characters 1 and
            // 2. The std::string keeps its length, so the zero byte does not cut the text short.
            case '0': out.push_back('\0'); break;
            case '\\': out.push_back('\\'); break;
            case '"': out.push_back('"'); break;
            case '\'': out.push_back('\''); break;
            case 'x': {
                if (!isHex(peek_())) {
                    return error_(tok, "hexadecimal number expected");
                }
                int value = 0;
                // Reads at most two digits, so "\x41B" is the letter A followed by B.
                for (int k = 0; k < 2 && isHex(peek_()); ++k) {
                    value = value * 16 + hexValue(get_());
                }
                out.push_back(char(value));
                break;
            }
            default: return error_(tok, "unrecognised escape char");
            }
            continue;
        }
        out.push_back(c);
    }
    tok.kind = Tok::String;
    tok.text = std::move(out);
    return tok;
}

// Gives wording for messages, with quotes already around symbols and keywords. Kinds not listed,
// Error among them, fall back to "token"; add a case to name one precisely.
const char* TokName(Tok t) {
    switch (t) {
    case Tok::End: return "end of script";
    case Tok::Identifier: return "identifier";
    case Tok::Integer: return "integer";
    case Tok::Float: return "float";
    case Tok::String: return "string";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::LBracket: return "'['";
    case Tok::RBracket: return "']'";
    case Tok::LBrace: return "'{'";
    case Tok::RBrace: return "'}'";
    case Tok::Semicolon: return "';'";
    case Tok::Colon: return "':'";
    case Tok::Comma: return "','";
    case Tok::Assign: return "'='";
    case Tok::KwIn: return "'in'";
    case Tok::KwWhile: return "'while'";
    default: return "token";
    }
}

}  // namespace Sq
