// Language semantics, as tables of small scripts and the values they return.
#include <gtest/gtest.h>

#include "script/SqVM.h"
#include "tests/script/ScriptFixture.h"

namespace {


ScriptTest::Outcome RunScript(const std::string& s) { return ScriptTest::Run(s); }

// Comparing text separates the string "12" from the number 12, but not an integer from a whole
// float: 2.5 * 2 is expected as 5 and 1e3 as 1000.
struct Case {
    const char* source;
    const char* expected;   // the returned value as text (strings quoted)
};

// The checks are non-fatal, so one bad script does not hide the results of the scripts after it in
// the table.
void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        ScriptTest::Outcome out = RunScript(c.source);
        EXPECT_TRUE(out.ok) << c.source << "\n  error: " << out.error << " (line " << out.line << ")";
        // A failed script has no result worth comparing; skipping the comparison leaves its error
        // text as the single report.
        if (out.ok) {
            EXPECT_EQ(out.value, c.expected) << c.source;
        }
    }
}

// Integer division truncates towards zero and the remainder takes the sign of the dividend: -7 / 2
// is -3 and -7 % 3 is -1. Integers are 32 bits and wrap, so 2147483647 + 1 gives the minimum.
// Dividing that minimum by -1 has a quotient that does not fit; a plain C++ division would be
// undefined there, so the result is pinned to the wrapped value.
TEST(ScriptLanguage, ArithmeticFollowsIntegerAndFloatRules) {
    // `>>` keeps the sign while `>>>` shifts in zeros: -16 is 0xFFFFFFF0, so shifting by 28 leaves
    // 0xF, or 15. The 0.1 + 0.2 case holds whichever way the sum rounds; it tests how `+`, the
    // comparisons and `||` bind. In the increment case a takes 1 before i becomes 2, then b takes
    // 3, hence 13.
    expectAll({
        {"return 7 / 2", "3"},
        {"return -7 / 2", "-3"},
        {"return 7 % 3", "1"},
        {"return -7 % 3", "-1"},
        {"return 7.0 / 2", "3.5"},
        {"return 1 + 2.5", "3.5"},
        {"return 2 * 3 + 4 * 5", "26"},
        {"return (2 + 3) * 4", "20"},
        {"return 10 - 2 - 3", "5"},
        {"return 2147483647 + 1", "-2147483648"},
        {"return -2147483648 / -1", "-2147483648"},
        {"return 5.5 % 2", "1.5"},
        {"return 0x10 | 1", "17"},
        {"return 6 & 3", "2"},
        {"return 6 ^ 3", "5"},
        {"return ~0", "-1"},
        {"return 1 << 4", "16"},
        {"return -16 >> 2", "-4"},
        {"return -16 >>> 28", "15"},
        {"return 'a'", "97"},
        {"return 1e3", "1000"},
        {"return 0.1 + 0.2 > 0.3 || 0.1 + 0.2 <= 0.3", "true"},
        {"local x = 5; x += 3; x *= 2; x -= 1; x /= 3; return x", "5"},
        {"local x = 10; x %= 4; return x", "2"},
        {"local i = 1; local a = i++; local b = ++i; return a * 10 + b", "13"},
        {"local i = 5; i--; --i; return i", "3"},
        {"return -(3)", "-3"},
        {"local f = 1.5; return -f", "-1.5"},
    });
}

// `&&` and `||` yield one of their operands rather than a bool, so 1 && 2 is 2. They also stop
// early: error_if_evaluated names nothing, and looking it up would raise. null and 0 both test as
// false and yet are not equal.
TEST(ScriptLanguage, ComparisonsAndLogic) {
    // `<=>` gives a negative, zero or positive order, seen here as 1 and -1. typeof answers
    // "function" both for a script function and for the native print, so scripts cannot tell them
    // apart this way.
    expectAll({
        {"return 1 == 1.0", "true"},
        {"return 1 != 2", "true"},
        {"return \"abc\" < \"abd\"", "true"},
        {"return 3 <=> 2", "1"},
        {"return \"a\" <=> \"b\"", "-1"},
        {"return null == null", "true"},
        {"return null == 0", "false"},
        {"return !0", "true"},
        {"return !\"\"", "false"},
        {"return 0 || \"x\"", "\"x\""},
        {"return 1 && 2", "2"},
        {"return null && error_if_evaluated()", "null"},
        {"return 3 > 2 ? \"yes\" : \"no\"", "\"yes\""},
        {"return 2 >= 2 && 1 <= 0", "false"},
        {"return typeof 1", "\"integer\""},
        {"return typeof 1.0", "\"float\""},
        {"return typeof \"s\"", "\"string\""},
        {"return typeof {}", "\"table\""},
        {"return typeof []", "\"array\""},
        {"return typeof function(){}", "\"function\""},
        {"return typeof print", "\"function\""},
        {"return typeof null", "\"null\""},
        {"return typeof true", "\"bool\""},
    });
}

// Joining works from left to right and converts the other operand to text whichever side the
// string is on. A negative slice start counts from the end: -3 in "hello" starts at index 2.
// Indexing or iterating a string gives integer character codes, which is why the foreach case
// needs tochar().
TEST(ScriptLanguage, StringsConcatenateAndAnswerTheirDelegate) {
    // Escapes pass through two levels: C++ turns \\t into \t, and the script lexer turns that into
    // one tab, so the length is 3 + 1 + 4 + 1 = 9. In the verbatim string a doubled quote stands
    // for one quote and the backslash stays as it is. Number literals followed by a dot and a
    // name, as in 65.tochar(), must lex as a member access and not as a float.
    expectAll({
        {"return \"a\" + 1", "\"a1\""},
        {"return 1 + \"a\"", "\"1a\""},
        {"return \"x\" + 1.5 + null + true", "\"x1.5nulltrue\""},
        {"return \"hello\".len()", "5"},
        {"return \"hello\".slice(1, 3)", "\"el\""},
        {"return \"hello\".slice(-3)", "\"llo\""},
        {"return \"hello\".find(\"l\")", "2"},
        {"return \"hello\".find(\"z\")", "null"},
        {"return \"hello\".find(\"l\", 3)", "3"},
        {"return \"42\".tointeger() + 1", "43"},
        {"return \"2.5\".tofloat() * 2", "5"},
        {"return \"AbC\".tolower() + \"AbC\".toupper()", "\"abcABC\""},
        {"return \"abc\"[1]", "98"},
        {"return 65.tochar()", "\"A\""},
        {"return 3.7.tointeger()", "3"},
        {"return 3.tofloat() / 2", "1.5"},
        {"return 12.tostring() + \"\"", "\"12\""},
        {"return \"tab\\there\\n\".len()", "9"},
        {"return @\"a\\b\"\"c\"", "\"a\\b\"c\""},
        {"local s = \"\"; foreach (c in \"ab\") s += c.tochar() + \".\"; return s", "\"a.b.\""},
    });
}

// `<-` creates a slot while `=` needs an existing one; the failing side is among the runtime
// errors below. `in` tests keys, so 1 in [5, 6] asks about index 1, and it does not see built-in
// methods such as len. A leading zero does not mean octal: "017" gives 17, which with 16 from
// "0x10" makes 33.
TEST(ScriptLanguage, TablesAndArrays) {
    // Many cases pack several results into one number so that a single value checks them all:
    // after pop() gives 3, two elements remain, and 3 * 10 + 2 is 32. slice excludes its end
    // index, so slice(1, 3) of [5, 6, 7, 8] is [6, 7]. clone makes a separate container, so
    // writing to the copy leaves the source as it was.
    expectAll({
        {"local t = {a = 1, b = 2}; return t.a + t[\"b\"]", "3"},
        {"local t = {}; t.x <- 5; t[\"y\"] <- 6; return t.x * t.y", "30"},
        {"local t = {a = 1}; t.a = 7; return t.a", "7"},
        {"local t = {a = 1, b = 2, c = 3}; return t.len()", "3"},
        {"local t = {a = 1}; delete t.a; return t.len()", "0"},
        {"local t = {a = 1}; return \"a\" in t", "true"},
        {"local t = {a = 1}; return \"b\" in t", "false"},
        {"return \"len\" in {}", "false"},
        {"return 1 in [5, 6]", "true"},
        {"return \"017\".tointeger() + \"0x10\".tointeger()", "33"},
        {"local t = {[1] = \"one\", [2.5] = \"x\"}; return t[1] + t[2.5]", "\"onex\""},
        {"local t = {}; t.rawset(\"k\", 3); return t.rawget(\"k\") + (t.rawin(\"k\") ? 1 : 0)", "4"},
        {"local t = {a = 1}; t.rawdelete(\"a\"); return t.rawin(\"a\")", "false"},
        {"local t = {\"quoted key\": 4}; return t[\"quoted key\"]", "4"},
        {"local t = {function f(x) { return x * 2 }}; return t.f(4)", "8"},
        {"local t = {v = 3, function get() { return this.v }}; return t.get()", "3"},
        {"local a = [1, 2, 3]; return a.len()", "3"},
        {"local a = [1, 2, 3]; a.append(4); a.push(5); return a.len() + a.top()", "10"},
        {"local a = [1, 2, 3]; local p = a.pop(); return p * 10 + a.len()", "32"},
        {"local a = [1, 3]; a.insert(1, 2); return a[0] * 100 + a[1] * 10 + a[2]", "123"},
        {"local a = [1, 2, 3]; local r = a.remove(0); return r * 10 + a[0]", "12"},
        {"local a = [1]; a.resize(3, 9); return a[2] + a.len()", "12"},
        {"local a = [5, 6, 7, 8]; local s = a.slice(1, 3); return s[0] * 10 + s[1]", "67"},
        {"local a = [3, 1, 2]; a.sort(); return a[0] * 100 + a[1] * 10 + a[2]", "123"},
        {"local a = [3, 1, 2]; a.sort(function(x, y) { return y <=> x }); return a[0]", "3"},
        {"local a = [1, 2, 3]; a.reverse(); return a[0]", "3"},
        {"local a = [4, 5]; return a.find(5)", "1"},
        {"local a = array(3, 7); return a[1] + a.len()", "10"},
        {"local a = [[1, 2], [3, 4]]; return a[1][0]", "3"},
        {"local a = [1, 2]; a.extend([3, 4]); return a.len()", "4"},
        {"local a = [1, 2]; local b = clone a; b[0] = 9; return a[0]", "1"},
        {"local t = {x = 1}; local u = clone t; u.x = 2; return t.x", "1"},
        {"local a = []; a.clear(); return a.len()", "0"},
    });
}

// A lookup takes the table's own slot first, then walks the delegates, and reaches built-in
// methods last, which is why a delegate's len gives 99. A function found in a delegate still gets
// the original table as `this`, so greet sees "ann". `in` stays with the table's own slots.
TEST(ScriptLanguage, TablesAskTheirDelegateForKeysTheyLack) {
    // setdelegate returns the table it was called on. That lets c.setdelegate(b.setdelegate(a))
    // build the chain c, b, a in one expression, with x found two steps away. clone carries the
    // delegate over.
    expectAll({
        {"local common = {function greet() { return \"hi \" + this.name }}; local t = {name = \"ann\"}; "
         "t.setdelegate(common); return t.greet()", "\"hi ann\""},
        {"local a = {x = 1}; local b = {}; local c = {}; c.setdelegate(b.setdelegate(a)); return c.x", "1"},
        {"local t = {x = 2}; t.setdelegate({x = 3}); return t.x", "2"},
        {"local t = {}; t.setdelegate({function len() { return 99 }}); return t.len()", "99"},
        {"local t = {}; t.setdelegate({k = 1}); return \"k\" in t", "false"},
        {"local d = {}; local t = {}; t.setdelegate(d); return t.getdelegate() == d", "true"},
        {"local t = {}; t.setdelegate({k = 2}); t.setdelegate(null); return t.getdelegate()", "null"},
        {"local t = {}; t.setdelegate({k = 4}); local u = clone t; return u.k", "4"},
        // Only the table holds its delegate, and the collector keeps it.
        {"local t = {}; t.setdelegate({v = 5}); for (local i = 0; i < 20000; i++) { local x = [i, {}] } return t.v", "5"},
    });
}

// map builds a new array, while apply writes into the array and returns that same one: 100 for
// identity plus 2 * 10 + 4 is 124. reduce starts from the first element, so one element comes back
// without a call and an empty array gives null. filter passes the index before the value: dropping
// index 1 and value 8 leaves 5 and 7, hence 257.
TEST(ScriptLanguage, ArrayFunctionsOverTheElements) {
    // In the shrinking apply case, the first call pops the 3 and stores -1 in slot 0. The second
    // pops slot 1 itself, so its result -2 has nowhere to go and the walk ends. One element of -1
    // is left: 1 * 10 - (-1) is 11. Length must therefore be read again after each call.
    expectAll({
        {"local a = [1, 2, 3]; local m = a.map(function(x) { return x * 10 }); return m[2] * 1000 + a[2]", "30003"},
        {"local a = [1, 2, 3]; local r = a.apply(function(x) { return x + 1 }); return (r == a ? 100 : 0) + a[0] * 10 + a[2]", "124"},
        {"return [1, 2, 3, 4].reduce(function(sum, x) { return sum * 10 + x })", "1234"},
        {"return [7].reduce(function(sum, x) { throw \"not called\" })", "7"},
        {"return [].reduce(function(sum, x) { return 0 })", "null"},
        {"local f = [5, 6, 7, 8].filter(function(i, x) { return i != 1 && x != 8 }); return f.len() * 100 + f[0] * 10 + f[1]", "257"},
        {"return [].map(function(x) { throw \"not called\" }).len()", "0"},
        // A function that empties the array ends the walk instead of reading past its end.
        {"local a = [1, 2, 3]; return a.map(function(x) { a.clear(); return x }).len()", "1"},
        {"local a = [1, 2, 3]; a.apply(function(x) { if (a.len() > 1) a.pop(); return -x }); return a.len() * 10 - a[0]", "11"},
    });
}

// A loop variable may change type on the way, so a fast integer loop cannot assume its operands
// stay integers. With i set to 1.5 in the second pass, the next value is 2.5, still below 3, which
// makes three passes. On a string, i++ joins a 1: "a", "a1" and "a11" are below "a111", giving
// three dots. The loop up to 2147483647 must stop at the limit without stepping past it.
TEST(ScriptLanguage, ControlFlow) {
    // A case without break runs on into the next, so switch (1) adds 1 and 2. continue inside a
    // switch belongs to the loop around it: i = 1 is skipped and the sum is 2. A break out of a
    // try must also leave its handler. An enum member without a value follows the one before it,
    // so Blue is 6. Tables with two keys are just summed, as their iteration order is not fixed
    // here.
    expectAll({
        {"local s = 0; for (local i = 0; i < 10; i++) s += i; return s", "45"},
        {"local s = 0; local i = 0; while (i < 5) { s += i; i++ } return s", "10"},
        {"local i = 0; do { i++ } while (i < 3); return i", "3"},
        {"local i = 10; do { i++ } while (i < 3); return i", "11"},
        {"local s = 0; for (local i = 0; i < 10; i++) { if (i == 5) break; s += i } return s", "10"},
        {"local s = 0; for (local i = 0; i < 10; i++) { if (i % 2) continue; s += i } return s", "20"},
        {"local s = 0; local i = 0; while (true) { i++; if (i > 4) break; if (i == 2) continue; s += i } return s", "8"},
        {"local s = 0; foreach (v in [1, 2, 3]) s += v; return s", "6"},
        {"local s = 0; foreach (i, v in [5, 6, 7]) s += i * v; return s", "20"},
        {"local s = 0; foreach (k, v in {a = 1, b = 2}) s += v; return s", "3"},
        {"local keys = \"\"; foreach (k, v in {a = 1}) keys += k; return keys", "\"a\""},
        {"local r = \"\"; foreach (v in [1, 2, 3, 4]) { if (v == 2) continue; if (v == 4) break; r += v } return r", "\"13\""},
        {"local x = 2; switch (x) { case 1: return \"one\"; case 2: return \"two\"; default: return \"other\" }", "\"two\""},
        {"local x = 9; switch (x) { case 1: return \"one\"; default: return \"other\" }", "\"other\""},
        {"local r = 0; switch (1) { case 1: r += 1; case 2: r += 2; break; case 3: r += 4 } return r", "3"},
        {"local r = 0; switch (\"b\") { case \"a\": r = 1; break; case \"b\": r = 2; break } return r", "2"},
        {"local r = 0; for (local i = 0; i < 3; i++) { switch (i) { case 1: continue; } r += i } return r", "2"},
        {"if (0) return 1; else if (null) return 2; else return 3", "3"},
        {"local n = 0; for (;;) { if (++n == 4) break } return n", "4"},
        {"local s = 0; for (local i = 0.5; i < 3; i++) s += i; return s", "4.5"},
        {"local s = 0, n = 2.5; for (local i = 0; i < n; i++) s += 1; return s", "3"},
        {"local s = 0, n = 4; for (local i = 0; i < n; i += 2) { if (i == 2) continue; s += 10 } return s", "10"},
        {"local s = 0; for (local i = 10; i < 3; i++) s++; return s", "0"},
        {"local s = 0; for (local i = 0; i < 3; i++) { s++; if (i == 1) i = 1.5 } return s", "3"},
        {"local s = 0; for (local i = 2147483645; i < 2147483647; i++) s++; return s", "2"},
        {"local i = 2147483647; i++; return i", "-2147483648"},
        {"local i = 0, n = 0; while (i < 10 && n < 5) { i++; n += 1 } return i", "5"},
        {"local s = 0; for (local i = 0; i < 10 && i != 3; i++) s += i; return s", "3"},
        {"local i = 0; do i++; while (i == 1 || i < 4 ? true : false); return i", "4"},
        {"local s = 0; for (local i = 0; (i < 3 ? i : 99) < 3; i++) s += 1; return s", "3"},
        {"local r = \"\"; for (local i = \"a\"; i < \"a111\"; i++) r += \".\"; return r", "\"...\""},
        {"local s = 0; for (local i = 0, j = 10; i < j; i++, j--) s++; return s", "5"},
        {"local r; try { throw \"boom\" } catch (e) { r = e } return r", "\"boom\""},
        {"local r; try { local x = null; x.y } catch (e) { r = \"caught\" } return r", "\"caught\""},
        {"function f() { throw 7 } local r = 0; try { f() } catch (e) { r = e } return r", "7"},
        {"local r = 0; for (local i = 0; i < 3; i++) { try { if (i == 1) break; r++ } catch (e) {} } return r", "1"},
        {"const LIMIT = 4; return LIMIT * 2", "8"},
        {"enum Color { Red, Green = 5, Blue } return Color.Red + Color.Blue", "6"},
    });
}

// Closures share the variable and not a copy: a write on either side is seen by the other, even
// after the declaring function has returned, as in counter. A local declared in a loop body, and a
// foreach variable, is new in each pass, so the three functions return 0, 1 and 2, packed as 12.
TEST(ScriptLanguage, FunctionsAndClosures) {
    // In outer, the innermost function uses x although mid does not, so mid has to pass the
    // capture along. `this` comes from the call: t.g() binds t, while call and acall take it as
    // their first argument, leaving 9 and 4 in the acall case. vargv starts after the named
    // parameters, so vargv[1] in f(1, 2, 3) is 3.
    expectAll({
        {"function add(a, b) { return a + b } return add(2, 3)", "5"},
        {"function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) } return fib(15)", "610"},
        {"local function f(n) { return n == 0 ? 0 : n + f(n - 1) } return f(10)", "55"},
        {"function f(a, b = 10) { return a + b } return f(1) + f(1, 2)", "14"},
        {"local d = 4; function f(a = d * 2) { return a } return f()", "8"},
        {"function f(...) { return vargv.len() } return f(1, 2, 3)", "3"},
        {"function f(a, ...) { return a + vargv[1] } return f(1, 2, 3)", "4"},
        {"local function counter() { local n = 0; return function() { return ++n } } "
         "local c = counter(); c(); c(); return c()", "3"},
        {"local x = 1; local f = function() { return x }; x = 2; return f()", "2"},
        {"local a = 1; local f = function() { a = 5 }; f(); return a", "5"},
        {"local fs = []; for (local i = 0; i < 3; i++) { local j = i; fs.append(function() { return j }) } "
         "return fs[0]() * 100 + fs[1]() * 10 + fs[2]()", "12"},
        {"local fs = []; foreach (v in [1, 2, 3]) fs.append(function() { return v }); return fs[0]() + fs[2]()", "4"},
        {"local function outer() { local x = 3; local function mid() { return function() { return x * 2 } } return mid()() } "
         "return outer()", "6"},
        {"function f() { return this.k } k <- 9; return f()", "9"},
        {"local t = {k = 2}; function g() { return this.k } t.g <- g; return t.g()", "2"},
        {"function f(a) { return a } return f.call(this, 4)", "4"},
        {"function f(a, b) { return a - b } return f.acall([this, 9, 4])", "5"},
        {"x <- 1; function setx() { x = 3 } setx(); return ::x", "3"},
        {"::y <- 4; return y", "4"},
        {"local t = {}; function t::m() { return 1 } return t.m()", "1"},
        {"local t = {inner = {}}; function t.inner.f() { return 2 } return t.inner.f()", "2"},
        {"return (function(a) { return a * a })(5)", "25"},
        {"function f() {} return f()", "null"},
        {"return __LINE__", "1"},
    });
}

// C libraries differ in their rand sequences, so expecting 41 after srand(1), with a RAND_MAX of
// 32767, ties scripts to one particular generator on all platforms. Changing the generator changes
// what seeded scripts produce.
TEST(ScriptLanguage, MathLibrary) {
    // PI and atan2 are compared with bounds because their printed digits would depend on float
    // precision and formatting.
    expectAll({
        {"return sqrt(16)", "4"},
        {"return floor(2.7) + ceil(2.2)", "5"},
        {"return abs(-3)", "3"},
        {"return fabs(-2.5)", "2.5"},
        {"return pow(2, 10)", "1024"},
        {"return PI > 3.14 && PI < 3.15", "true"},
        {"return RAND_MAX", "32767"},
        {"srand(1); local a = rand(); srand(1); return a == rand()", "true"},
        {"srand(1); return rand()", "41"},
        {"local r = rand(); return r >= 0 && r <= RAND_MAX", "true"},
        {"return atan2(1, 1) * 4 > 3.14", "true"},
    });
}

// The message is matched as a part, so wording around it may change; the line is exact and counts
// from 1.
struct ErrorCase {
    const char* source;
    const char* messagePart;
    int line;
};

// Compile errors and runtime errors arrive in the same Outcome, so both kinds of table share this
// check.
void expectErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        ScriptTest::Outcome out = RunScript(c.source);
        EXPECT_FALSE(out.ok) << c.source;
        EXPECT_NE(out.error.find(c.messagePart), std::string::npos) << c.source << "\n  got: " << out.error;
        EXPECT_EQ(out.line, c.line) << c.source;
    }
}

TEST(ScriptLanguage, RuntimeErrorsReportMessageAndLine) {
    // The recursion through call passes a native function at each level, and the word "native" in
    // its message tells that limit from the script one. The last two cases separate length from
    // total: doubling one string hits the length limit, while 25 doublings give 32 MiB, and the 64
    // MiB joins are held in an array where the collector cannot free them until the shared budget
    // runs out.
    expectErrors({
        {"local a = 1\nlocal b = a / 0", "division by zero", 2},
        {"local a = 1\n\nreturn a % 0", "modulo by zero", 3},
        {"return missing_name", "the index 'missing_name' does not exist", 1},
        {"local t = {}\nreturn t.nope", "the index 'nope' does not exist", 2},
        {"local t = {}\nt.x = 1", "the index 'x' does not exist", 2},
        {"local a = [1]\nreturn a[5]", "the index '5' does not exist", 2},
        {"local x = null\nx()", "attempt to call 'null'", 2},
        {"return {} + 1", "arith op + on between 'table' and 'integer'", 1},
        {"return [] < 1", "comparison between 'array' and 'integer'", 1},
        {"function f(a) {}\nf()", "wrong number of parameters", 2},
        {"function f(a) {}\nf(1, 2)", "wrong number of parameters", 2},
        {"throw \"custom\"", "custom", 1},
        {"local a = []\na.pop()", "empty array", 2},
        {"local t = {}\nt.setdelegate(5)", "setdelegate: table or null expected, got integer", 2},
        {"local a = {}\nlocal b = {}\na.setdelegate(b)\nb.setdelegate(a)", "would lead back to the table", 4},
        {"local a = {}\na.setdelegate(a)", "would lead back to the table", 2},
        {"[1].map(5)", "map: function expected, got integer", 1},
        {"[1].apply(\"f\")", "apply: function expected, got string", 1},
        {"[1, 2].reduce(null)", "reduce: function expected, got null", 1},
        {"[1].filter({})", "filter: function expected, got table", 1},
        {"[1].map()", "wrong number of parameters", 1},
        {"[1].map(function(a, b) { return a })", "wrong number of parameters", 1},
        {"[1, 2].reduce(function(x) { return x })", "wrong number of parameters", 1},
        {"[1].filter(function(x) { return x })", "wrong number of parameters", 1},
        {"\"x\".slice(5)", "slice out of range", 1},
        {"function r(n) { return r(n + 1) }\nr(0)", "stack overflow", 1},
        {"function r() { return r.call(this) }\nr()", "native stack overflow", 1},
        {"local t = {}\nt[null] <- 1", "null cannot be used as index", 2},
        {"foreach (x in 5) {}", "cannot iterate integer", 1},
        {"\"abc\".tointeger()", "cannot convert the string", 1},
        {"return 1 | 1.5", "bitwise op between 'integer' and 'float'", 1},
        {"local s = \"x\"\nwhile (true) s += s", "string too long", 2},
        {"local s = \"x\"\nfor (local i = 0; i < 25; ++i) s += s\nlocal kept = []\nwhile (true) kept.append(s + s)",
         "not enough memory for strings", 4},
    });
}

// A name is looked up first where it was last found; these move it between lookups.
TEST(ScriptLanguage, NameLookupsFollowTablesThatChange) {
    // A remembered position is just a hint and must be checked against the table and key at hand.
    // With a.x and b.x in turn, each pass adds 1 * 10 + 2, and four passes make 48; using one
    // table's position for the other would change the sum. In the delete case the parts are 100
    // for the first value, 10 for the key being gone and 3 for the new slot.
    expectAll({
        // The same name alternately in two tables that hold it in different places.
        {"local a = {x = 1}; local b = {p = 0, q = 0, r = 0, x = 2}; local s = 0; "
         "for (local i = 0; i < 4; i++) s += a.x * 10 + b.x; return s", "48"},
        // Found, then the table grows and moves it.
        {"local t = {x = 5}; local s = t.x; for (local i = 0; i < 100; i++) t[\"k\" + i] <- i; return s + t.x", "10"},
        // Found, deleted, made again elsewhere.
        {"local t = {x = 1, y = 2}; local a = t.x; delete t.x; local gone = !(\"x\" in t); "
         "for (local i = 0; i < 8; i++) t[\"k\" + i] <- i; t.x <- 3; return a * 100 + (gone ? 10 : 0) + t.x", "113"},
        // A global read through the root, then replaced by a slot of the same name in `this`.
        {"g <- 1; local t = {g = 2, function f() { return g }}; function f() { return g } return f() * 10 + t.f()", "12"},
        // A method found on one kind of value, then asked of a table holding a slot of that name.
        {"local t = {len = function() { return 7 }}; return [1, 2].len() * 10 + t.len()", "27"},
    });
    // The name is read once before it is deleted, so its position is remembered by then. The
    // second read has to raise instead of returning what the old slot held.
    expectErrors({
        {"g <- 1\nlocal a = g\ngetroottable().rawdelete(\"g\")\nreturn g", "the index 'g' does not exist", 4},
        {"local t = {x = 1}\nlocal a = t.x\ndelete t.x\nreturn t.x", "the index 'x' does not exist", 4},
    });
}

// A machine told a smaller string budget raises at it; a fresh one still joins past it.
TEST(ScriptLanguage, AStringBudgetBoundsWhatJoiningMayHold) {
    const std::string doubling = "local s = \"x\"\nfor (local i = 0; i < 12; ++i) s += s\nreturn s.len()";
    HSQUIRRELVM v = ScriptTest::OpenMachine();
    // The budget belongs to this machine and has to be set before the script runs.
    Sq::SetStringBudget(v, 1024);
    const ScriptTest::Outcome out = ScriptTest::Run(v, doubling);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.error.find("not enough memory for strings"), std::string::npos) << out.error;
    EXPECT_EQ(out.line, 2);
    sq_close(v);
    // The same script without the small budget shows that the budget, and not the script, caused
    // the failure.
    const ScriptTest::Outcome fresh = ScriptTest::Run(doubling);
    EXPECT_TRUE(fresh.ok) << fresh.error;
    EXPECT_EQ(fresh.value, "4096");
}

TEST(ScriptLanguage, CompileErrorsReportMessageAndLine) {
    expectErrors({
        {"local = 5", "expected 'IDENTIFIER'", 1},
        {"local a = 1\nlocal b = (2", "expected ')'", 2},
        {"return \"unfinished", "unfinished string", 1},
        {"break", "'break' has to be in a loop block", 1},
        {"local a = 1 local b = 2", "end of statement expected", 1},
        {"\n\n1 = 2", "can't assign expression", 3},
        {"/* never closed", "missing \"*/\" in comment", 1},
        {"class Foo {}", "not supported", 1},
        {"local x = $", "unexpected character", 1},
        {"function f(a = 1, b) {}", "expected '='", 1},
    });
}

// A compiler that recurses once per parenthesis would use up the C++ stack on 5000 of them, and a
// crash would take the whole test run down. The depth has to be counted and turned into an
// ordinary error.
TEST(ScriptLanguage, DeepNestingIsACompileErrorNotACrash) {
    std::string deep(5000, '(');
    deep += "1";
    deep += std::string(5000, ')');
    ScriptTest::Outcome out = RunScript("return " + deep);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.error.find("nesting too deep"), std::string::npos) << out.error;

    // Blocks nest through statements rather than expressions, so they need their own guard. Just
    // the failure is required here, not its wording.
    std::string blocks(3000, '{');
    blocks += std::string(3000, '}');
    EXPECT_FALSE(RunScript(blocks).ok);
}

// Loops and calls test one flag for both the instruction budget and a due collection.
TEST(ScriptLanguage, LoopsAndCallsStayWithinTheBudgetWhileTheyCollect) {
    // Each source returns to its start in a different way: while, for without a condition,
    // do-while, a call in return position and foreach. The foreach is finite, but its 100000
    // passes exceed the budget by far. The tables and arrays made on the way keep collections
    // coming due.
    const char* endless[] = {
        "while (true) { local t = {} }",                                  // collections on the way
        "for (local i = 0; ; i++) { local a = [i] }",
        "local i = 0\ndo { local t = {}; i++ } while (i >= 0)",
        "function f() { local t = {}; return f() }\nf()",
        "foreach (v in array(100000, 0)) { local t = {} }",
    };
    for (const char* source : endless) {
        HSQUIRRELVM v = ScriptTest::OpenMachine();
        // A new machine for each source gives each one the full 10000 instructions.
        Sq::SetInstructionBudget(v, 10000);
        const ScriptTest::Outcome out = ScriptTest::Run(v, source);
        EXPECT_FALSE(out.ok) << source;
        // The message matters as well as the failure: the recursive source has to end on the
        // budget and not on a stack overflow.
        EXPECT_NE(out.error.find("instruction budget exhausted"), std::string::npos) << source << ": " << out.error;
        sq_close(v);
    }
}

// Long strings count towards a collection by their bytes, not only as objects: a loop
// making 20 MiB of them (far fewer objects than a collection waits for) keeps few.
TEST(ScriptLanguage, LongStringGarbageIsCollectedByItsBytes) {
    HSQUIRRELVM v = ScriptTest::OpenMachine();
    // Fourteen doublings make big 16384 bytes. Adding i gives a different text in each pass, so
    // equal strings cannot be shared and 1280 passes really create about 20 MiB.
    const ScriptTest::Outcome out = ScriptTest::Run(v,
        "local big = \"x\"\nfor (local i = 0; i < 14; i++) big += big\n"
        "for (local i = 0; i < 1280; i++) { local s = big + i }\nreturn big.len()");
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.value, "16384");
    // Reads the machine's own byte count, which is why it must come before sq_close. Staying below
    // 9 MiB, less than half of what was made, shows that collections ran during the loop.
    EXPECT_LT(v->stringBytes, size_t(9) << 20);
    sq_close(v);
}

TEST(ScriptLanguage, GarbageIsCollectedWhileScriptsRun) {
    // Builds and drops many cyclic tables; the collector must reclaim them and keep the
    // live ones intact.
    ScriptTest::Outcome out = RunScript(
        "local keep = []\n"
        "for (local i = 0; i < 50000; i++) {\n"
        "  local t = {index = i}; t.self <- t\n"
        "  if (i % 1000 == 0) keep.append(t)\n"
        "}\n"
        "local s = 0; foreach (t in keep) s += t.self.index\n"
        "return s");
    // Each table refers to itself, so reference counts alone would not free it. The final sum
    // reads index through t.self, which would show a kept table that had been reclaimed or
    // damaged.
    ASSERT_TRUE(out.ok) << out.error;
    // The kept indexes are 0, 1000, up to 49000: 1000 times the sum of 0 to 49, which is 1225.
    EXPECT_EQ(out.value, "1225000");
}

}  // namespace
