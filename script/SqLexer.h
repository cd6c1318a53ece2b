// Turns script source text into tokens, tracking lines and columns for error reports.
// Never reads past the text; malformed input yields an Error token with a message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Sq {

enum class Tok : uint8_t {
    End, Error, Identifier, Integer, Float, String,
    // keywords
    KwWhile, KwDo, KwIf, KwElse, KwBreak, KwContinue, KwReturn, KwNull, KwFunction, KwLocal,
    KwFor, KwForeach, KwIn, KwTypeof, KwDelete, KwSwitch, KwCase, KwDefault, KwTry, KwCatch,
    KwThrow, KwClone, KwThis, KwTrue, KwFalse, KwConst, KwEnum, KwClass, KwExtends,
    KwConstructor, KwInstanceof, KwYield, KwResume, KwStatic, KwBase, KwLine, KwFile,
    // operators and punctuation
    Plus, Minus, Star, Slash, Percent, Amp, Pipe, Caret, Tilde, Bang,
    Shl, Shr, UShr, Eq, Ne, Lt, Le, Gt, Ge, Cmp3, AndAnd, OrOr,
    Assign, PlusEq, MinusEq, StarEq, SlashEq, PercentEq, NewSlot, Inc, Dec,
    Dot, Comma, Semicolon, Colon, DoubleColon, Question, LParen, RParen, LBracket, RBracket,
    LBrace, RBrace, Ellipsis, At,
};

struct Token {
    Tok kind = Tok::End;
    std::string text;        // identifier name, string contents or error message
    int32_t ival = 0;
    float fval = 0.0f;
    int32_t line = 1;
    int32_t column = 1;
    bool newlineBefore = false;
};

class Lexer {
public:
    explicit Lexer(std::string_view source) : src_(source) {}
    Token Next();

private:
    char peek_(size_t ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }
    char get_();
    bool skipSpaceAndComments_(Token& tok);
    Token number_(Token tok);
    Token string_(Token tok, char quote, bool verbatim);
    Token error_(Token tok, const char* message);

    std::string_view src_;
    size_t pos_ = 0;
    int32_t line_ = 1;
    int32_t column_ = 1;
};

const char* TokName(Tok t);

}  // namespace Sq
