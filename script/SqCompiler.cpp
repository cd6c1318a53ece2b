/*
 * Translates script source into register bytecode in a single pass, with no syntax tree between.
 * The parsing methods describe each value as an Exp, and the code that reads it is emitted late,
 * by toReg_ and its helpers, so an Exp can still become an assignment target, an immediate operand
 * or a fused jump. Functions being compiled form a chain of FuncStates, whose registers work like
 * a stack: locals at the bottom, temporaries above. Forward jumps are emitted empty and patched
 * once their target is known. The first error throws Failure, which Run turns into a null result.
 */
#include "script/SqCompiler.h"

#include <map>
#include <memory>
#include <unordered_map>

#include "script/SqLexer.h"
#include "script/SqOpcodes.h"
#include "script/SqVerifier.h"

namespace Sq {

namespace {

// Register numbers stay at 249 or below, so they fit the 8-bit operands of an instruction.
constexpr int kMaxRegisters = 250;
// Limits live DepthGuards, and with them the recursion of the parser. One pair of parentheses
// costs four: expression_, binary_, unary_ and postfix_.
constexpr int kMaxDepth = 180;
constexpr int kMaxConstants = 65535;

// Empty because the message and position are stored in error_ before the throw; it serves just to
// unwind the parser to Run.
struct Failure {};

// Where an expression's value is, before it is placed in a register.
struct Exp {
    // Local and Reg already sit in a register. The other kinds are descriptions for which toReg_
    // must still emit a load; Env is a name looked up at run time through a string constant. Void
    // is loaded as null.
    enum Kind { Void, Null, Bool, Int, Float, Const, Local, Reg, Upval, Env, Index };
    Kind kind = Void;
    int32_t info = 0;      // register, constant, upvalue index, integer value, bool
    int32_t aux = 0;       // Index: key register or constant
    bool keyConst = false; // Index: aux is a constant
    float fval = 0.0f;
    int32_t cmpPc = -1;    // Reg made by a comparison at this pc (for fused jumps)
    int32_t cmpK = -1;     // ... whose right operand is this constant, loaded just before

    static Exp Make(Kind k, int32_t info = 0) { Exp e; e.kind = k; e.info = info; return e; }
};

struct LocalVar {
    std::string name;
    int32_t reg;
};

// Lives on the C++ stack of the method that opens it, while FuncState::blocks holds a plain
// pointer. leaveBlock_ must therefore run before the Block goes out of scope, unless the compile
// is being abandoned.
struct Block {
    int32_t nactive;       // locals alive when the block began
    bool captured = false; // a local of this block is an upvalue of an inner function
    bool breakable = false;
    bool continuable = false;
    // Traps open when the block began. A jump out of the block pops the difference between this
    // and the current depth.
    int32_t trapDepth = 0;
    int32_t closeFrom = -1;  // break/continue close upvalues from here (-1: nactive)
    std::vector<int32_t> breaks;
    std::vector<int32_t> continues;
};

// Everything gathered for one function until close_ moves it into a Proto. Code and lines run in
// parallel, as do upvals and upvalNames.
struct FuncState {
    FuncState* parent = nullptr;
    std::vector<uint32_t> code;
    std::vector<uint32_t> lines;
    std::vector<Value> constants;
    std::unordered_map<std::string, int32_t> stringConstants;
    std::vector<Proto*> children;
    std::vector<UpvalDesc> upvals;
    std::vector<std::string> upvalNames;
    std::vector<LocalVar> locals;
    std::vector<Block*> blocks;
    // The first free register. Registers below nactive_() belong to locals, and those from there
    // up to freeReg are temporaries in use.
    int32_t freeReg = 0;
    // High-water mark of freeReg, which becomes the function's stack size. allocReg_ alone raises
    // it, so a register must be allocated at some point if code is to use it.
    int32_t maxStack = 1;
    int32_t trapDepth = 0;
    // Starts at 1 because `this` counts as a parameter.
    int32_t nparams = 1;
    int32_t ndefaults = 0;
    bool varargs = false;
    std::string name;
};

class Compiler {
public:
    Compiler(SQVM* vm, std::string_view source, std::string_view sourceName)
        : vm_(vm), lexer_(source), sourceName_(sourceName) {}

    // Compiles the top level as a function called "main". Returns null and fills error on failure;
    // on success error is left untouched. Meant for one call per Compiler, since the lexer
    // position and the constants persist.
    Proto* Run(CompileError& error) {
        try {
            advance_();
            FuncState fs;
            fs.name = "main";
            open_(fs);
            // `this` must be declared first: `this` expressions and plain calls use register 0
            // without a lookup. vargv then takes register 1.
            declareLocal_("this");
            fs.varargs = true;
            declareLocal_("vargv");
            Block top;
            enterBlock_(top);
            while (tok_.kind != Tok::End) {
                statement_();
            }
            leaveBlock_();
            // Ends code that runs off the last statement. It is emitted even after an explicit
            // return, because jumps may land here.
            emit_(Encode(OP_RETURN, 0, 0, 0));
            Proto* p = close_();
            std::string verifyError;
            // The same verifier that checks loaded streams runs on fresh output, so a mistake in
            // code generation shows up as a compile error rather than in the running VM.
            if (!VerifyProto(p, verifyError)) {
                fail_("internal compiler error: " + verifyError);
            }
            return p;
        } catch (const Failure&) {
            error = error_;
            return nullptr;
        }
    }

private:
    // ---- tokens ----
    void advance_() {
        // The line and kind of the token just consumed are kept: emit_ tags instructions with that
        // line, and endOfStatement_ asks whether the last token was a closing brace.
        prevLine_ = tok_.line;
        prevKind_ = tok_.kind;
        tok_ = lexer_.Next();
        if (tok_.kind == Tok::Error) {
            failAt_(tok_.text, tok_.line, tok_.column);
        }
    }
    bool accept_(Tok k) {
        if (tok_.kind == k) {
            advance_();
            return true;
        }
        return false;
    }
    void expect_(Tok k) {
        if (tok_.kind != k) {
            fail_(std::string("expected ") + TokName(k));
        }
        advance_();
    }
    std::string expectName_() {
        if (tok_.kind != Tok::Identifier) {
            fail_("expected 'IDENTIFIER'");
        }
        std::string n = tok_.text;
        advance_();
        return n;
    }
    [[noreturn]] void fail_(const std::string& msg) { failAt_(msg, tok_.line, tok_.column); }
    [[noreturn]] void failAt_(const std::string& msg, int32_t line, int32_t column) {
        error_.message = msg;
        error_.line = line;
        error_.column = column;
        throw Failure{};
    }
    void endOfStatement_() {
        if (accept_(Tok::Semicolon)) {
            return;
        }
        // A statement may end without a semicolon before '}', at the end of the source, at a line
        // break, or right after a '}'. The last case lets `x = {} y = 1` stand on one line.
        if (tok_.kind == Tok::RBrace || tok_.kind == Tok::End || tok_.newlineBefore || prevKind_ == Tok::RBrace) {
            return;
        }
        fail_("end of statement expected (; or lf)");
    }

    // Counts nesting for as long as it is in scope. Besides the limit, the count itself carries
    // meaning: postfix_ compares it with statementLevel_ to find out where in a statement it is.
    struct DepthGuard {
        Compiler* c;
        explicit DepthGuard(Compiler* comp) : c(comp) {
            if (++c->depth_ > kMaxDepth) {
                c->fail_("script nesting too deep");
            }
        }
        ~DepthGuard() { --c->depth_; }
    };

    // ---- function state ----
    void open_(FuncState& fs) {
        fs.parent = fs_;
        fs_ = &fs;
    }
    // Finishes the current function and makes its parent current again. The vectors are moved out,
    // so the FuncState must not be used for emitting afterwards.
    Proto* close_() {
        FuncState& fs = *fs_;
        Proto* p = NewProto(vm_);
        p->name = NewString(vm_, fs.name);
        p->source = NewString(vm_, sourceName_);
        p->code = std::move(fs.code);
        p->lines = std::move(fs.lines);
        p->constants = std::move(fs.constants);
        p->protos = std::move(fs.children);
        p->upvals = std::move(fs.upvals);
        p->nparams = uint16_t(fs.nparams);
        p->ndefaults = uint16_t(fs.ndefaults);
        p->varargs = fs.varargs;
        p->stackSize = uint16_t(fs.maxStack);
        fs_ = fs.parent;
        return p;
    }
    int32_t pc_() const { return int32_t(fs_->code.size()); }
    int32_t emit_(uint32_t ins) {
        fs_->code.push_back(ins);
        // Code is usually emitted just after its last token was consumed, so the previous token's
        // line fits best. Before that line is known, the current token's is used.
        fs_->lines.push_back(uint32_t(prevLine_ > 0 ? prevLine_ : tok_.line));
        return pc_() - 1;
    }
    int32_t emitJump_(Op op, int32_t reg = 0) { return emit_(EncodeSBx(op, uint32_t(reg), 0)); }
    // Offsets count from the instruction after the jump. A jump at 10 to target 15 stores 4, and
    // one at 10 back to 3 stores -8. The opcode and register operand are kept, so this works for
    // conditional jumps, loops and traps alike.
    void patchTo_(int32_t at, int32_t target) {
        int32_t offset = target - (at + 1);
        if (offset < -kSbxBias || offset > 65535 - kSbxBias) {
            fail_("function too large (jump out of range)");
        }
        uint32_t& ins = fs_->code[size_t(at)];
        ins = EncodeSBx(OpOf(ins), ArgA(ins), offset);
    }
    void patchHere_(int32_t at) { patchTo_(at, pc_()); }
    void jumpBack_(int32_t target) {
        int32_t j = emitJump_(OP_JMP);
        patchTo_(j, target);
    }

    int32_t allocReg_() {
        int32_t r = fs_->freeReg++;
        if (fs_->freeReg > kMaxRegisters) {
            fail_("too many local variables or temporaries in a function");
        }
        if (fs_->freeReg > fs_->maxStack) {
            fs_->maxStack = fs_->freeReg;
        }
        return r;
    }
    int32_t nactive_() const { return int32_t(fs_->locals.size()); }
    // Frees a register if it is the topmost temporary and otherwise does nothing. Passing a
    // local's register is therefore harmless, but temporaries have to be freed from the top down.
    void freeReg_(int32_t r) {
        if (r >= nactive_() && r == fs_->freeReg - 1) {
            --fs_->freeReg;
        }
    }
    void freeExp_(const Exp& e) {
        if (e.kind == Exp::Reg) {
            freeReg_(e.info);
        } else if (e.kind == Exp::Index) {
            // The higher register goes first. With the object in 5 and the key in 6, freeing 5
            // first would be ignored and would leave it held after 6 was released.
            int32_t obj = e.info, key = e.keyConst ? -1 : e.aux;
            if (key > obj) {
                freeReg_(key);
                freeReg_(obj);
            } else {
                freeReg_(obj);
                if (key >= 0) {
                    freeReg_(key);
                }
            }
        }
    }

    // A local's register equals its index in locals, which is why temporaries above are dropped
    // first. No code is emitted: the caller has either put the value there already or loads it
    // afterwards.
    void declareLocal_(const std::string& name) {
        int32_t reg = nactive_();
        if (fs_->freeReg != reg) {
            // Locals always sit directly above the previous ones.
            fs_->freeReg = reg;
        }
        allocReg_();
        fs_->locals.push_back({name, reg});
    }

    void enterBlock_(Block& b) {
        b.nactive = nactive_();
        b.trapDepth = fs_->trapDepth;
        fs_->blocks.push_back(&b);
    }
    void leaveBlock_() {
        Block* b = fs_->blocks.back();
        fs_->blocks.pop_back();
        // OP_CLOSE is emitted only when an inner function refers to one of the block's locals.
        // Their registers are about to be reused, so captured variables must be detached from them
        // first.
        if (b->captured && nactive_() > b->nactive) {
            emit_(Encode(OP_CLOSE, uint32_t(b->nactive), 0, 0));
        }
        fs_->locals.resize(size_t(b->nactive));
        fs_->freeReg = b->nactive;
    }

    // ---- constants ----
    int32_t addConstant_(const Value& v) {
        auto& ks = fs_->constants;
        for (size_t k = 0; k < ks.size(); ++k) {
            // The type has to match as well as the value, so that integer 1 and float 1.0 keep
            // separate entries. Strings are skipped here and found through the map in
            // stringConstant_.
            if (ks[k].type == v.type && v.type != T::String && RawEqual(ks[k], v)) {
                return int32_t(k);
            }
        }
        if (ks.size() >= size_t(kMaxConstants)) {
            fail_("too many constants in a function");
        }
        ks.push_back(v);
        return int32_t(ks.size() - 1);
    }
    int32_t stringConstant_(const std::string& s) {
        auto it = fs_->stringConstants.find(s);
        if (it != fs_->stringConstants.end()) {
            return it->second;
        }
        if (fs_->constants.size() >= size_t(kMaxConstants)) {
            fail_("too many constants in a function");
        }
        fs_->constants.push_back(StrValue(vm_, s));
        int32_t idx = int32_t(fs_->constants.size() - 1);
        fs_->stringConstants.emplace(s, idx);
        return idx;
    }

    // ---- names ----
    int32_t findLocal_(FuncState& fs, const std::string& name) {
        // Searches from the newest local back, so an inner declaration hides an outer one of the
        // same name.
        for (size_t k = fs.locals.size(); k-- > 0;) {
            if (fs.locals[k].name == name) {
                return fs.locals[k].reg;
            }
        }
        return -1;
    }
    // Flags the innermost block that began at or below the register, which is the one that
    // declared it. With blocks starting at 2 and 5, register 3 flags the block from 2. A parameter
    // lies below its function's outermost block, so nothing is flagged for it.
    void markCaptured_(FuncState& fs, int32_t reg) {
        for (size_t k = fs.blocks.size(); k-- > 0;) {
            if (fs.blocks[k]->nactive <= reg) {
                fs.blocks[k]->captured = true;
                return;
            }
        }
    }
    // Finds a variable of an enclosing function and records how to reach it, adding an entry to
    // the functions in between. If x is in register 2 of the outermost of three functions and the
    // innermost uses it, the middle one gets {inStack, 2} and the innermost gets {not inStack, 0}.
    // A repeated use finds the existing entry.
    int32_t findUpval_(FuncState& fs, const std::string& name) {
        for (size_t k = 0; k < fs.upvalNames.size(); ++k) {
            if (fs.upvalNames[k] == name) {
                return int32_t(k);
            }
        }
        // The top level has nobody to capture from, so the search ends here and the name is left
        // to the later steps of resolveName_.
        if (!fs.parent) {
            return -1;
        }
        int32_t reg = findLocal_(*fs.parent, name);
        UpvalDesc desc{};
        if (reg >= 0) {
            markCaptured_(*fs.parent, reg);
            desc.inStack = true;
            desc.index = uint16_t(reg);
        } else {
            int32_t up = findUpval_(*fs.parent, name);
            if (up < 0) {
                return -1;
            }
            desc.inStack = false;
            desc.index = uint16_t(up);
        }
        if (fs.upvals.size() >= 255) {
            fail_("too many free variables in a function");
        }
        fs.upvals.push_back(desc);
        fs.upvalNames.push_back(name);
        return int32_t(fs.upvals.size() - 1);
    }
    // Decides a name's meaning at compile time, in the order local, enclosing function's variable,
    // `const`, environment slot. A variable therefore hides a constant of the same name, and an
    // unknown name is not an error here: it becomes a lookup at run time.
    Exp resolveName_(const std::string& name) {
        int32_t reg = findLocal_(*fs_, name);
        if (reg >= 0) {
            return Exp::Make(Exp::Local, reg);
        }
        int32_t up = findUpval_(*fs_, name);
        if (up >= 0) {
            return Exp::Make(Exp::Upval, up);
        }
        auto c = constants_.find(name);
        if (c != constants_.end()) {
            return constantExp_(c->second);
        }
        return Exp::Make(Exp::Env, stringConstant_(name));
    }
    Exp constantExp_(const Value& v) {
        switch (v.type) {
        case T::Integer: return Exp::Make(Exp::Int, v.i);
        case T::Float: { Exp e = Exp::Make(Exp::Float); e.fval = v.f; return e; }
        case T::Bool: return Exp::Make(Exp::Bool, v.b ? 1 : 0);
        // The text is entered again because a constant index is valid only within one function,
        // while a `const` can be used in several.
        case T::String: return Exp::Make(Exp::Const, stringConstant_(v.s->text));
        default: return Exp::Make(Exp::Null);
        }
    }

    // ---- placing values ----
    void toReg_(Exp& e, int32_t reg) {
        const uint32_t a = uint32_t(reg);
        switch (e.kind) {
        case Exp::Void:
        case Exp::Null: emit_(Encode(OP_LOADNULL, a, 0, 0)); break;
        case Exp::Bool: emit_(Encode(OP_LOADBOOL, a, uint32_t(e.info), 0)); break;
        case Exp::Int:
            // Integers that fit the 16-bit signed operand travel inside the instruction; others
            // take an entry in the constant table.
            if (e.info >= -kSbxBias && e.info <= 65535 - kSbxBias) {
                emit_(EncodeSBx(OP_LOADINT, a, e.info));
            } else {
                emit_(EncodeBx(OP_LOADK, a, uint32_t(addConstant_(Value::Int(e.info)))));
            }
            break;
        case Exp::Float: emit_(EncodeBx(OP_LOADK, a, uint32_t(addConstant_(Value::Flt(e.fval))))); break;
        case Exp::Const: emit_(EncodeBx(OP_LOADK, a, uint32_t(e.info))); break;
        case Exp::Local:
        case Exp::Reg:
            // Nothing is emitted when the value is already in place, which is common for call
            // arguments and other slots at the top of the stack.
            if (e.info != reg) {
                emit_(Encode(OP_MOVE, a, uint32_t(e.info), 0));
            }
            break;
        case Exp::Upval: emit_(Encode(OP_GETUPVAL, a, uint32_t(e.info), 0)); break;
        case Exp::Env: emit_(EncodeBx(OP_GETENV, a, uint32_t(e.info))); break;
        case Exp::Index:
            if (e.keyConst) {
                emit_(Encode(OP_GETK, a, uint32_t(e.info), uint32_t(e.aux)));
            } else {
                emit_(Encode(OP_GET, a, uint32_t(e.info), uint32_t(e.aux)));
            }
            break;
        }
        e = Exp::Make(Exp::Reg, reg);
    }
    // Places the value in a fresh register at the top.
    int32_t toNextReg_(Exp& e) {
        // Freed before the allocation so that the result can reuse the operands' registers: with
        // the object in 5 and the key in 6, the lookup becomes a get from 5 and 6 into 5.
        freeExp_(e);
        int32_t r = allocReg_();
        toReg_(e, r);
        return r;
    }
    // Places the value in the given register and makes it the top of the temporaries.
    void toSlot_(Exp& e, int32_t slot) {
        toReg_(e, slot);
        // Registers above slot held scratch values of the expression and are released here. The
        // allocation that follows reserves slot and keeps maxStack up to date.
        fs_->freeReg = slot;
        allocReg_();
    }
    // Any register holding the value: a local's own register, or a fresh one.
    int32_t toAnyReg_(Exp& e) {
        if (e.kind == Exp::Local || e.kind == Exp::Reg) {
            // From here on somebody reads the value out of its register, so condJump_ must not
            // remove the comparison that produced it.
            e.cmpPc = -1;
            return e.info;
        }
        return toNextReg_(e);
    }
    // A constant index usable in an 8-bit operand, or -1.
    int32_t smallStringConst_(const std::string& s) {
        // The string gets its table entry either way; -1 means just that the index exceeds 255 and
        // the key has to go through a register.
        int32_t k = stringConstant_(s);
        return k <= 255 ? k : -1;
    }
    Exp indexConst_(int32_t objReg, const std::string& key) {
        Exp e = Exp::Make(Exp::Index, objReg);
        int32_t k = smallStringConst_(key);
        if (k >= 0) {
            e.aux = k;
            e.keyConst = true;
        } else {
            Exp ke = Exp::Make(Exp::Const, stringConstant_(key));
            e.aux = toNextReg_(ke);
        }
        return e;
    }
    // Slot creation and deletion take their key from a register, so a constant key is loaded
    // first. e is updated to the register form, which lets freeExp_ release the key later.
    int32_t keyToReg_(Exp& e) {
        if (!e.keyConst) {
            return e.aux;
        }
        Exp ke = Exp::Make(Exp::Const, e.aux);
        int32_t r = allocReg_();
        toReg_(ke, r);
        e.aux = r;
        e.keyConst = false;
        return r;
    }

    // Conditional jumps: returns the jump to patch, taken when the condition is
    // (jumpWhen) true/false.
    int32_t condJump_(Exp& e, bool jumpWhen) {
        // Fusing removes the last instruction, so that instruction must still be the comparison
        // recorded in e. Anything emitted since then would be deleted in its place.
        if (e.kind == Exp::Reg && e.cmpPc >= 0 && e.cmpPc == pc_() - 1) {
            uint32_t ins = fs_->code.back();
            Op op = OpOf(ins);
            uint32_t b = ArgB(ins), c = ArgC(ins);
            Op fused = OP_COUNT;
            uint32_t x = b, y = c;
            bool sense = true;   // the comparison's truth for which the jump is taken
            switch (op) {
            case OP_EQ: fused = OP_EQJ; break;
            case OP_NE: fused = OP_EQJ; sense = false; break;
            case OP_LT: fused = OP_LTJ; break;
            case OP_LE: fused = OP_LEJ; break;
            // There is no fused greater-than for two registers, so a > b is tested as b < a, and a
            // >= b as b <= a.
            case OP_GT: fused = OP_LTJ; x = c; y = b; break;
            case OP_GE: fused = OP_LEJ; x = c; y = b; break;
            default: break;
            }
            // For != the fused test is equality, so the truth that leads to the jump is inverted.
            // `if (a != b)` asks for a jump when false, giving jumpOn = true: jump when a equals
            // b.
            const bool jumpOn = jumpWhen ? sense : !sense;
            const uint32_t loadRhs = e.cmpPc > 0 ? fs_->code[size_t(e.cmpPc - 1)] : 0;
            // The constant form needs proof that the instruction just before the comparison did
            // nothing but load the right operand into a temporary. A local in that role must keep
            // its value, hence the nactive_() test.
            const bool constantRhs = e.cmpK >= 0 && e.cmpPc > 0 && ArgA(loadRhs) == c && int32_t(c) >= nactive_() &&
                                     (OpOf(loadRhs) == OP_LOADK || OpOf(loadRhs) == OP_LOADINT);
            if (fused != OP_COUNT && constantRhs) {
                // Compare against the constant directly: drop the load of it as well.
                Op withK = op == OP_EQ || op == OP_NE ? OP_EQJK : op == OP_LT ? OP_LTJK : op == OP_LE ? OP_LEJK
                         : op == OP_GT ? OP_GTJK : OP_GEJK;
                // Removes the comparison and the constant's load, with their lines. A jump that
                // targeted the load now reaches the fused instruction, which takes over its
                // position.
                fs_->code.resize(fs_->code.size() - 2);
                fs_->lines.resize(fs_->lines.size() - 2);
                freeReg_(e.info);
                freeReg_(int32_t(c));
                // A constant cannot be swapped to the left, hence the separate greater-than forms.
                // For `if (a < 10)` the last operand is 1: a true comparison skips the jump and
                // enters the body, and a false one takes it.
                emit_(Encode(withK, b, uint32_t(e.cmpK), jumpOn ? 0u : 1u));
                return emitJump_(OP_JMP);
            }
            if (fused != OP_COUNT) {
                fs_->code.pop_back();
                fs_->lines.pop_back();
                freeReg_(e.info);
                // The fused form skips the jump when the comparison equals C.
                emit_(Encode(fused, x, y, jumpOn ? 0u : 1u));
                return emitJump_(OP_JMP);
            }
        }
        // Any other condition is tested through its register. Freeing it before the jump is
        // emitted is fine, since nothing can overwrite it in between.
        int32_t r = toAnyReg_(e);
        freeExp_(e);
        return emitJump_(jumpWhen ? OP_JMPIF : OP_JMPIFNOT, r);
    }

    // ---- statements ----
    void statement_() {
        DepthGuard guard(this);
        switch (tok_.kind) {
        case Tok::Semicolon: advance_(); return;
        case Tok::KwIf: ifStatement_(); return;
        case Tok::KwWhile: whileStatement_(); return;
        case Tok::KwDo: doWhileStatement_(); return;
        case Tok::KwFor: forStatement_(); return;
        case Tok::KwForeach: foreachStatement_(); return;
        case Tok::KwSwitch: switchStatement_(); return;
        case Tok::KwLocal: localStatement_(); return;
        case Tok::KwFunction: functionStatement_(); return;
        case Tok::KwReturn: returnStatement_(); return;
        case Tok::KwBreak: breakContinue_(true); return;
        case Tok::KwContinue: breakContinue_(false); return;
        case Tok::KwTry: tryStatement_(); return;
        case Tok::KwThrow: {
            advance_();
            Exp e = expression_();
            int32_t r = toAnyReg_(e);
            emit_(Encode(OP_THROW, uint32_t(r), 0, 0));
            endOfStatement_();
            fs_->freeReg = nactive_();
            return;
        }
        case Tok::KwConst: constStatement_(); return;
        case Tok::KwEnum: enumStatement_(); return;
        case Tok::LBrace: {
            advance_();
            Block b;
            enterBlock_(b);
            while (tok_.kind != Tok::RBrace) {
                if (tok_.kind == Tok::End) {
                    fail_("expected '}'");
                }
                statement_();
            }
            advance_();
            leaveBlock_();
            return;
        }
        case Tok::KwClass:
        case Tok::KwYield:
        case Tok::KwResume:
            fail_("classes, generators and threads are not supported");
        default: {
            // Marks the depth of this statement. Its leftmost operand reaches postfix_ four guards
            // deeper, through expression_, binary_, unary_ and postfix_ itself, and is recognised
            // there by that distance.
            statementLevel_ = depth_;
            Exp e = expression_();
            if (e.kind == Exp::Index || e.kind == Exp::Env) {
                // A lone lookup still runs: it raises when the slot is missing.
                toNextReg_(e);
            }
            endOfStatement_();
            fs_->freeReg = nactive_();
            return;
        }
        }
    }

    // Gives a loop or branch body its own block even without braces, so a lone `local` statement
    // there ends with the body.
    void scopedStatement_() {
        Block b;
        enterBlock_(b);
        statement_();
        leaveBlock_();
    }

    void parenCondition_(Exp& e) {
        expect_(Tok::LParen);
        e = expression_();
        expect_(Tok::RParen);
    }

    void ifStatement_() {
        advance_();
        Exp cond;
        parenCondition_(cond);
        int32_t jFalse = condJump_(cond, false);
        fs_->freeReg = nactive_();
        scopedStatement_();
        if (tok_.kind == Tok::KwElse) {
            advance_();
            // The jump over the else part is emitted before jFalse is patched, so a false
            // condition lands after it, at the start of the else part.
            int32_t jEnd = emitJump_(OP_JMP);
            patchHere_(jFalse);
            scopedStatement_();
            patchHere_(jEnd);
        } else {
            patchHere_(jFalse);
        }
    }

    void beginLoop_(Block& b) {
        enterBlock_(b);
        b.breakable = true;
        b.continuable = true;
    }
    // Resolves the collected jumps. It runs after leaveBlock_ has removed the block from the list,
    // because the targets are not known until the condition or step has been placed.
    void endLoop_(Block& b, int32_t continueTarget, int32_t breakTarget) {
        for (int32_t j : b.continues) {
            patchTo_(j, continueTarget);
        }
        for (int32_t j : b.breaks) {
            patchTo_(j, breakTarget);
        }
    }

    // Instructions compiled now and placed later (loop conditions and steps go after the
    // body so that each pass takes one jump).
    struct Aside {
        // Where the run was compiled. placeAside_ compares it with the new position to see how far
        // the code has moved.
        size_t mark = 0;
        std::vector<uint32_t> code, lines;
        int32_t jump = -1;   // the condition's jump back into the body, relative to the run
    };
    void beginAside_(Aside& side) { side.mark = fs_->code.size(); }
    void endAside_(Aside& side) {
        side.code.assign(fs_->code.begin() + long(side.mark), fs_->code.end());
        side.lines.assign(fs_->lines.begin() + long(side.mark), fs_->lines.end());
        // Cutting the code back to the mark lets the body be compiled as if the run had never been
        // emitted. Constants and nested functions it added remain, so their indexes stay valid.
        fs_->code.resize(side.mark);
        fs_->lines.resize(side.mark);
        fs_->freeReg = nactive_();
    }
    Aside conditionAside_() {
        Aside side;
        beginAside_(side);
        Exp cond = expression_();
        // Kept relative to the run so that it stays correct wherever placeAside_ puts the code.
        // The caller patches this jump once the body's address is known.
        side.jump = condJump_(cond, true) - int32_t(side.mark);
        endAside_(side);
        return side;
    }
    // Appends the run; jumps that leave it keep their targets. Returns where it starts.
    int32_t placeAside_(Aside& side) {
        const int32_t at = pc_();
        const int32_t delta = at - int32_t(side.mark);
        for (size_t k = 0; k < side.code.size(); ++k) {
            uint32_t& ins = side.code[k];
            const Op op = OpOf(ins);
            // These are the jumps that expressions produce; loops and traps inside a function
            // literal go into that function's own code.
            if (op == OP_JMP || op == OP_JMPIF || op == OP_JMPIFNOT) {
                const int32_t target = int32_t(k) + 1 + ArgSBx(ins);
                // Jumps within the run are relative and survive the move. One that leaves it must
                // shrink by the distance moved: a run moved from 10 to 30 turns an offset of -5
                // into -25. A target equal to the size is just past the run and moves with it.
                if (target < 0 || target > int32_t(side.code.size())) {
                    ins = EncodeSBx(op, ArgA(ins), ArgSBx(ins) - delta);
                }
            }
        }
        fs_->code.insert(fs_->code.end(), side.code.begin(), side.code.end());
        fs_->lines.insert(fs_->lines.end(), side.lines.begin(), side.lines.end());
        return at;
    }

    void whileStatement_() {
        advance_();
        expect_(Tok::LParen);
        // The layout is entry jump, body, condition, jump back. The entry jump makes the first
        // pass start with the test, and after that a pass takes a single jump.
        const int32_t jCond = emitJump_(OP_JMP);
        Aside cond = conditionAside_();
        expect_(Tok::RParen);
        const int32_t bodyStart = pc_();
        Block loop;
        beginLoop_(loop);
        scopedStatement_();
        leaveBlock_();
        const int32_t condStart = placeAside_(cond);
        patchTo_(jCond, condStart);
        patchTo_(condStart + cond.jump, bodyStart);
        // `continue` goes to the condition and `break` to the code after it.
        endLoop_(loop, condStart, pc_());
    }

    void doWhileStatement_() {
        advance_();
        int32_t bodyStart = pc_();
        Block loop;
        beginLoop_(loop);
        scopedStatement_();
        leaveBlock_();
        if (tok_.kind != Tok::KwWhile) {
            fail_("expected 'while'");
        }
        advance_();
        // Here the condition already stands after the body in the source, so it is compiled in
        // place. `continue` still has to reach the test rather than the top of the body.
        int32_t condStart = pc_();
        Exp cond;
        parenCondition_(cond);
        int32_t jTrue = condJump_(cond, true);
        patchTo_(jTrue, bodyStart);
        fs_->freeReg = nactive_();
        endLoop_(loop, condStart, pc_());
    }

    // The source gives initialiser, condition, step, body, but the code runs initialiser, entry
    // jump, body, step, condition. Condition and step are therefore compiled at once, to follow
    // the tokens, and set aside until the body is done.
    void forStatement_() {
        advance_();
        expect_(Tok::LParen);
        Block outer;
        enterBlock_(outer);
        if (tok_.kind == Tok::KwLocal) {
            localStatementBody_();
        } else if (tok_.kind != Tok::Semicolon) {
            statementLevel_ = depth_;
            Exp e = expression_();
            (void)e;
            fs_->freeReg = nactive_();
        }
        expect_(Tok::Semicolon);
        const bool hasCond = tok_.kind != Tok::Semicolon;
        Aside cond;
        if (hasCond) {
            cond = conditionAside_();
        }
        expect_(Tok::Semicolon);
        Aside step;
        beginAside_(step);
        if (tok_.kind != Tok::RParen) {
            // One more than the current depth, because the guard on the next line raises it. With
            // this, postfix_ treats `i++` in the step as a statement and emits the single
            // instruction fuseCountingStep_ looks for.
            statementLevel_ = depth_ + 1;
            DepthGuard guard(this);
            Exp first = expression_();
            (void)first;
            while (accept_(Tok::Comma)) {
                statementLevel_ = depth_;
                Exp more = expression_();
                (void)more;
            }
        }
        endAside_(step);
        expect_(Tok::RParen);

        const int32_t jCond = emitJump_(OP_JMP);
        const int32_t bodyStart = pc_();
        Block loop;
        beginLoop_(loop);
        scopedStatement_();
        leaveBlock_();
        // Must come before the step is placed, since it rewrites the step's instructions in the
        // vector.
        const bool fused = hasCond && fuseCountingStep_(step.code, step.lines, cond.code, cond.jump);
        const int32_t stepStart = placeAside_(step);
        if (fused) {
            // The fused step is two instructions long, and the second is the jump back into the
            // body.
            patchTo_(stepStart + 1, bodyStart);
        }
        const int32_t condStart = pc_();
        patchTo_(jCond, condStart);
        if (hasCond) {
            placeAside_(cond);
            patchTo_(condStart + cond.jump, bodyStart);
        } else {
            jumpBack_(bodyStart);
        }
        // `continue` runs the step before the test. `break` lands just past the loop, where
        // leaveBlock_ may then emit the OP_CLOSE for captured loop variables, so both ways out
        // pass through it.
        endLoop_(loop, stepStart, pc_());
        leaveBlock_();
    }

    // `i += c` followed by `i < limit` (the usual counting loop) becomes one instruction
    // that steps, compares and jumps back; the plain condition stays after it for the loop's
    // first entry and its exit.
    bool fuseCountingStep_(std::vector<uint32_t>& step, std::vector<uint32_t>& lines, const std::vector<uint32_t>& cond,
                           int32_t jTrue) {
        // A test of two instructions means that the limit is a constant or already in a register;
        // a limit needing a load would add a third and is left alone.
        if (step.size() != 1 || cond.size() != 2 || jTrue != 1) {
            return false;
        }
        const uint32_t add = step[0], test = cond[0];
        const Op testOp = OpOf(test);
        // Requires a step that updates a register in place and a less-than test on that same
        // register which jumps when true. With i in register 2 and 10 as constant 0, `i++` and `i
        // < 10` become OP_FORLTK 2, 0, 1 and a jump.
        if (OpOf(add) != OP_ADDI || ArgA(add) != ArgB(add) || ArgA(test) != ArgA(add) || ArgC(test) != 0 ||
            (testOp != OP_LTJ && testOp != OP_LTJK) || OpOf(cond[1]) != OP_JMP) {
            return false;
        }
        step = {Encode(testOp == OP_LTJ ? OP_FORLT : OP_FORLTK, ArgA(add), ArgB(test), ArgC(add)),
                EncodeSBx(OP_JMP, 0, 0)};
        // The step grew from one instruction to two, so its line is repeated to keep lines and
        // code equally long.
        lines.push_back(lines.back());
        return true;
    }

    void foreachStatement_() {
        advance_();
        expect_(Tok::LParen);
        std::string first = expectName_();
        std::string keyName, valName;
        if (accept_(Tok::Comma)) {
            keyName = first;
            valName = expectName_();
        } else {
            valName = first;
        }
        if (tok_.kind != Tok::KwIn) {
            fail_("expected 'in'");
        }
        advance_();
        Block outer;
        enterBlock_(outer);
        Exp container = expression_();
        expect_(Tok::RParen);
        // The loop uses four registers in a row from base: container, position, key and value.
        // OP_FOREACH is given only base, so they must stay adjacent and in this order.
        int32_t base = nactive_();
        toReg_(container, base);
        fs_->freeReg = base;
        declareLocal_("(container)");
        declareLocal_("(position)");
        // The position is null when OP_FOREACH runs for the first time.
        emit_(Encode(OP_LOADNULL, uint32_t(base + 1), 0, 0));
        declareLocal_(keyName.empty() ? std::string("(key)") : keyName);
        declareLocal_(valName);
        // Carries the exit jump itself: patchHere_ below points it behind the jump back. It is
        // also where the next pass and `continue` start.
        int32_t loopStart = emitJump_(OP_FOREACH, base);
        Block loop;
        beginLoop_(loop);
        // Key and value belong to the outer block, below where the loop block begins. Without
        // this, `break` and `continue` would leave them open when a closure has captured them.
        loop.closeFrom = base + 2;
        scopedStatement_();
        leaveBlock_();
        // Closing at the end of a pass gives closures made in different passes their own key and
        // value. Clearing the flag then keeps leaveBlock_ from emitting a second close after the
        // loop.
        if (outer.captured) {
            emit_(Encode(OP_CLOSE, uint32_t(base + 2), 0, 0));
            outer.captured = false;
        }
        jumpBack_(loopStart);
        patchHere_(loopStart);
        endLoop_(loop, loopStart, pc_());
        leaveBlock_();
    }

    void switchStatement_() {
        advance_();
        Exp subject;
        parenCondition_(subject);
        Block scope;
        enterBlock_(scope);
        scope.breakable = true;
        int32_t s = nactive_();
        // The subject is evaluated once and kept in a hidden local, so that the case tests can all
        // read it from the same register.
        toReg_(subject, s);
        fs_->freeReg = s;
        declareLocal_("(switch)");
        expect_(Tok::LBrace);
        // Each case tests and, on a match, enters its body; a body that ends falls through
        // into the next body over that case's test.
        int32_t nextTest = -1;
        while (tok_.kind == Tok::KwCase) {
            advance_();
            // Placed at the end of the previous body: falling through jumps over the coming test
            // straight into the next body. The first case has no body before it and needs no such
            // jump.
            const int32_t skip = nextTest >= 0 ? emitJump_(OP_JMP) : -1;
            if (nextTest >= 0) {
                patchHere_(nextTest);
            }
            Exp value = expression_();
            int32_t v = toAnyReg_(value);
            // The 1 means that equality skips the jump below and enters the body; otherwise that
            // jump leads to the next test.
            emit_(Encode(OP_EQJ, uint32_t(s), uint32_t(v), 1));
            nextTest = emitJump_(OP_JMP);
            fs_->freeReg = nactive_();
            expect_(Tok::Colon);
            if (skip >= 0) {
                patchHere_(skip);
            }
            caseBody_();
        }
        // `default` has to come last. A `case` after it ends the body and then fails on the '}'
        // expected here.
        if (tok_.kind == Tok::KwDefault) {
            advance_();
            expect_(Tok::Colon);
            int32_t skip = nextTest >= 0 ? emitJump_(OP_JMP) : -1;
            if (nextTest >= 0) {
                patchHere_(nextTest);
                nextTest = -1;
            }
            if (skip >= 0) {
                patchHere_(skip);
            }
            caseBody_();
        }
        expect_(Tok::RBrace);
        // Without a `default`, a failed last test leaves the switch.
        if (nextTest >= 0) {
            patchHere_(nextTest);
        }
        for (int32_t j : scope.breaks) {
            patchHere_(j);
        }
        leaveBlock_();
    }
    // Opens no block, so a local declared in one body belongs to the whole switch and its name is
    // still visible in later bodies.
    void caseBody_() {
        while (tok_.kind != Tok::KwCase && tok_.kind != Tok::KwDefault && tok_.kind != Tok::RBrace) {
            if (tok_.kind == Tok::End) {
                fail_("expected '}'");
            }
            statement_();
        }
    }

    void localStatement_() {
        localStatementBody_();
        endOfStatement_();
    }
    void localStatementBody_() {
        advance_();
        if (tok_.kind == Tok::KwFunction) {
            advance_();
            std::string name = expectName_();
            // Declared before the body is compiled, so the function can refer to itself by name
            // and recurse.
            declareLocal_(name);
            int32_t reg = fs_->locals.back().reg;
            functionBody_(name, reg);
            fs_->freeReg = nactive_();
            return;
        }
        do {
            std::string name = expectName_();
            int32_t reg = nactive_();
            fs_->freeReg = reg;
            // Reserves the coming local's register, so that temporaries of the initialiser land
            // above it. The name is not declared until afterwards: in `local x = x` the right side
            // means an outer x.
            int32_t r = allocReg_();
            if (accept_(Tok::Assign)) {
                Exp e = expression_();
                toReg_(e, r);
            } else {
                emit_(Encode(OP_LOADNULL, uint32_t(r), 0, 0));
            }
            fs_->freeReg = reg;
            declareLocal_(name);
        } while (accept_(Tok::Comma));
    }

    void functionStatement_() {
        advance_();
        std::string name = expectName_();
        Exp target = resolveName_(name);
        std::string last = name;
        bool dotted = false;
        while (tok_.kind == Tok::Dot || tok_.kind == Tok::DoubleColon) {
            advance_();
            std::string part = expectName_();
            // Loads what has been reached so far; the newest part stays an unread Index. For
            // `function a.b.c()` the lookups of a and a.b are emitted, while c remains the slot to
            // create.
            int32_t obj = toAnyReg_(target);
            target = indexConst_(obj, part);
            last = part;
            dotted = true;
        }
        int32_t reg = allocReg_();
        functionBody_(last, reg);
        if (!dotted) {
            // A plain name that resolves to the environment creates a slot there. One that names a
            // variable is assigned instead, and one that names a `const` is rejected by assignTo_.
            if (target.kind == Exp::Env) {
                emit_(EncodeBx(OP_NEWSLOTENV, uint32_t(reg), uint32_t(target.info)));
            } else {
                Exp value = Exp::Make(Exp::Reg, reg);
                assignTo_(target, value);
            }
        } else {
            int32_t key = keyToReg_(target);
            emit_(Encode(OP_NEWSLOT, uint32_t(target.info), uint32_t(key), uint32_t(reg)));
        }
        fs_->freeReg = nactive_();
    }

    void returnStatement_() {
        advance_();
        // A line break directly after `return` ends the statement, so an expression on the next
        // line is not returned. The second operand of OP_RETURN tells whether there is a value.
        if (tok_.kind == Tok::Semicolon || tok_.kind == Tok::RBrace || tok_.kind == Tok::End || tok_.newlineBefore) {
            emit_(Encode(OP_RETURN, 0, 0, 0));
        } else {
            Exp e = expression_();
            int32_t r = toAnyReg_(e);
            emit_(Encode(OP_RETURN, uint32_t(r), 1, 0));
        }
        endOfStatement_();
        fs_->freeReg = nactive_();
    }

    void breakContinue_(bool isBreak) {
        advance_();
        Block* target = nullptr;
        for (size_t k = fs_->blocks.size(); k-- > 0;) {
            Block* b = fs_->blocks[k];
            // A switch accepts `break` but not `continue`, so `continue` inside one passes on to
            // the loop around it.
            if (isBreak ? b->breakable : b->continuable) {
                target = b;
                break;
            }
        }
        if (!target) {
            fail_(isBreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
        }
        // Leaving try blocks by a jump bypasses their own OP_POPTRAP. Breaking out of two of them
        // inside the loop pops two here.
        if (fs_->trapDepth > target->trapDepth) {
            emit_(Encode(OP_POPTRAP, 0, uint32_t(fs_->trapDepth - target->trapDepth), 0));
        }
        int32_t closeFrom = target->closeFrom >= 0 ? target->closeFrom : target->nactive;
        // Emitted whenever locals are alive, without asking for the captured flag: a function
        // later in the same block may still capture one, and that is not known yet.
        if (nactive_() > closeFrom) {
            emit_(Encode(OP_CLOSE, uint32_t(closeFrom), 0, 0));
        }
        int32_t j = emitJump_(OP_JMP);
        (isBreak ? target->breaks : target->continues).push_back(j);
        endOfStatement_();
    }

    void tryStatement_() {
        advance_();
        Block guard;
        enterBlock_(guard);
        // The error's register is reserved before the try body is compiled, so the body's locals
        // sit above it.
        declareLocal_("(error)");
        int32_t errReg = fs_->locals.back().reg;
        int32_t trap = emitJump_(OP_PUSHTRAP, errReg);
        ++fs_->trapDepth;
        scopedStatement_();
        --fs_->trapDepth;
        // Reached when the body finishes normally. The jump after it skips the catch part, which
        // starts where the trap points.
        emit_(Encode(OP_POPTRAP, 0, 1, 0));
        int32_t jEnd = emitJump_(OP_JMP);
        patchHere_(trap);
        if (tok_.kind != Tok::KwCatch) {
            fail_("expected 'catch'");
        }
        advance_();
        expect_(Tok::LParen);
        // The hidden local takes the script's name for the error only now, so the try body could
        // not refer to it.
        fs_->locals.back().name = expectName_();
        expect_(Tok::RParen);
        scopedStatement_();
        patchHere_(jEnd);
        leaveBlock_();
    }

    Value constantValue_() {
        bool negative = accept_(Tok::Minus);
        Value v;
        switch (tok_.kind) {
        // Negation goes through unsigned arithmetic, where the smallest integer wraps to itself;
        // negating it as a signed value would be undefined.
        case Tok::Integer: v = Value::Int(negative ? int32_t(0u - uint32_t(tok_.ival)) : tok_.ival); break;
        case Tok::Float: v = Value::Flt(negative ? -tok_.fval : tok_.fval); break;
        case Tok::String:
            if (negative) fail_("scalar expected : integer, float or string");
            v = StrValue(vm_, tok_.text);
            break;
        case Tok::KwTrue:
        case Tok::KwFalse:
            if (negative) fail_("scalar expected : integer, float or string");
            v = Value::Bool(tok_.kind == Tok::KwTrue);
            break;
        default: fail_("scalar expected : integer, float or string");
        }
        advance_();
        return v;
    }

    void constStatement_() {
        advance_();
        std::string name = expectName_();
        expect_(Tok::Assign);
        // Takes effect from this point in the source onwards, in nested functions too, and is not
        // limited to the enclosing block. Declaring the name again replaces the value.
        constants_[name] = constantValue_();
        endOfStatement_();
    }

    void enumStatement_() {
        advance_();
        std::string name = expectName_();
        expect_(Tok::LBrace);
        // Using a name twice adds to the same enum.
        auto& members = enums_[name];
        int32_t next = 0;
        while (tok_.kind != Tok::RBrace) {
            std::string member = expectName_();
            Value v = Value::Int(next);
            if (accept_(Tok::Assign)) {
                v = constantValue_();
            }
            if (v.type == T::Integer) {
                // Numbering continues after an explicit integer: { A, B = 5, C } gives 0, 5 and 6.
                // Values of other types leave the counter as it was.
                next = int32_t(uint32_t(v.i) + 1u);
            }
            members[member] = v;
            accept_(Tok::Comma);
        }
        advance_();
    }

    // ---- functions ----
    // Compiles `(params) { body }` into a closure in register reg of the current function.
    void functionBody_(const std::string& name, int32_t reg) {
        DepthGuard guard(this);
        FuncState* parent = fs_;
        FuncState fs;
        fs.name = name;
        open_(fs);
        declareLocal_("this");
        expect_(Tok::LParen);
        int32_t defaults = 0;
        while (tok_.kind != Tok::RParen) {
            if (accept_(Tok::Ellipsis)) {
                fs.varargs = true;
                break;
            }
            std::string param = expectName_();
            declareLocal_(param);
            ++fs.nparams;
            if (accept_(Tok::Assign)) {
                // Defaults are evaluated by the enclosing function when it creates the closure, so
                // they are compiled into its code and cannot see the parameters. The values line
                // up above the closure's register: for f(a, b = 1, c = 2) with reg 4, they go into
                // 5 and 6.
                fs_ = parent;
                Exp def = expression_();
                toSlot_(def, reg + 1 + defaults);
                fs_ = &fs;
                ++defaults;
            } else if (defaults > 0) {
                fail_("expected '=' (parameters with defaults must come last)");
            }
            if (tok_.kind != Tok::RParen) {
                expect_(Tok::Comma);
            }
        }
        expect_(Tok::RParen);
        fs.ndefaults = defaults;
        if (fs.varargs) {
            // The extra arguments take the register right after the last named parameter.
            declareLocal_("vargv");
        }
        expect_(Tok::LBrace);
        Block body;
        enterBlock_(body);
        // Statements in the body overwrite the level. It is restored because the function may be
        // part of an expression in an outer statement that is still being parsed.
        int32_t savedLevel = statementLevel_;
        while (tok_.kind != Tok::RBrace) {
            if (tok_.kind == Tok::End) {
                fail_("expected '}'");
            }
            statement_();
        }
        statementLevel_ = savedLevel;
        advance_();
        leaveBlock_();
        emit_(Encode(OP_RETURN, 0, 0, 0));
        Proto* p = close_();
        if (fs_->children.size() >= 65535) {
            fail_("too many functions in a function");
        }
        fs_->children.push_back(p);
        // Emitted into the parent, since close_ has made it current again. The child is named by
        // its index there.
        emit_(EncodeBx(OP_CLOSURE, uint32_t(reg), uint32_t(fs_->children.size() - 1)));
        // Drops the registers of the default values but keeps the closure's own.
        fs_->freeReg = reg + 1;
        if (fs_->freeReg < nactive_()) {
            fs_->freeReg = nactive_();
        }
    }

    // ---- expressions ----
    Exp expression_() {
        DepthGuard guard(this);
        Exp lhs = ternary_();
        Tok op = tok_.kind;
        switch (op) {
        case Tok::Assign:
        case Tok::NewSlot:
        case Tok::PlusEq:
        case Tok::MinusEq:
        case Tok::StarEq:
        case Tok::SlashEq:
        case Tok::PercentEq:
            break;
        default:
            return lhs;
        }
        // Literals and results of operations are refused. So is a parenthesised lookup, because
        // primary_ has already read it into a register.
        if (lhs.kind != Exp::Local && lhs.kind != Exp::Upval && lhs.kind != Exp::Env && lhs.kind != Exp::Index) {
            fail_("can't assign expression");
        }
        advance_();
        if (op == Tok::NewSlot) {
            Exp rhs = expression_();
            int32_t v = toAnyReg_(rhs);
            if (lhs.kind == Exp::Env) {
                emit_(EncodeBx(OP_NEWSLOTENV, uint32_t(v), uint32_t(lhs.info)));
            } else if (lhs.kind == Exp::Index) {
                int32_t key = keyToReg_(lhs);
                emit_(Encode(OP_NEWSLOT, uint32_t(lhs.info), uint32_t(key), uint32_t(v)));
            } else {
                fail_("can't create a slot in a local variable");
            }
            return Exp::Make(Exp::Reg, v);
        }
        if (op == Tok::Assign) {
            if (lhs.kind == Exp::Local) {
                Exp rhs = expression_();
                // Loads the right side straight into the local when it is a constant or a lookup,
                // and moves it from its temporary otherwise.
                toReg_(rhs, lhs.info);
                return Exp::Make(Exp::Local, lhs.info);
            }
            Exp rhs = expression_();
            return assignTo_(lhs, rhs);
        }
        Op arith = op == Tok::PlusEq ? OP_ADD : op == Tok::MinusEq ? OP_SUB : op == Tok::StarEq ? OP_MUL
                 : op == Tok::SlashEq ? OP_DIV : OP_MOD;
        if (lhs.kind == Exp::Local) {
            Exp rhs = expression_();
            int32_t r = toAnyReg_(rhs);
            // A local is updated in place with one instruction and needs no separate store.
            emit_(Encode(arith, uint32_t(lhs.info), uint32_t(lhs.info), uint32_t(r)));
            freeExp_(rhs);
            return Exp::Make(Exp::Local, lhs.info);
        }
        // A copy is loaded, because toReg_ turns its argument into a plain register and lhs is
        // still needed for the store. `t.n += 2` reads t.n into a temporary, adds, and writes back
        // through the same object register, which stays reserved throughout.
        Exp current = lhs;
        int32_t t = allocReg_();
        toReg_(current, t);
        Exp rhs = expression_();
        int32_t r = toAnyReg_(rhs);
        emit_(Encode(arith, uint32_t(t), uint32_t(t), uint32_t(r)));
        freeExp_(rhs);
        Exp value = Exp::Make(Exp::Reg, t);
        return assignTo_(lhs, value);
    }

    // Stores value into the target (not a local); the result is the value's register.
    Exp assignTo_(Exp& target, Exp& value) {
        if (target.kind == Exp::Local) {
            toReg_(value, target.info);
            return Exp::Make(Exp::Local, target.info);
        }
        int32_t v = toAnyReg_(value);
        switch (target.kind) {
        case Exp::Upval: emit_(Encode(OP_SETUPVAL, uint32_t(v), uint32_t(target.info), 0)); break;
        case Exp::Env: emit_(EncodeBx(OP_SETENV, uint32_t(v), uint32_t(target.info))); break;
        case Exp::Index:
            if (target.keyConst) {
                emit_(Encode(OP_SETK, uint32_t(target.info), uint32_t(target.aux), uint32_t(v)));
            } else {
                emit_(Encode(OP_SET, uint32_t(target.info), uint32_t(target.aux), uint32_t(v)));
            }
            break;
        default: fail_("can't assign expression");
        }
        // Returning the value's register lets assignments chain: in `a.x = b.y = 3` the 3 is
        // loaded once and stored twice.
        return Exp::Make(Exp::Reg, v);
    }

    Exp ternary_() {
        Exp cond = binary_(0);
        if (tok_.kind != Tok::Question) {
            return cond;
        }
        advance_();
        DepthGuard guard(this);
        int32_t jFalse = condJump_(cond, false);
        // Both arms put their value in this one register, so the code after the expression need
        // not know which arm ran. Resetting freeReg to t + 1 after an arm discards its
        // temporaries.
        int32_t t = allocReg_();
        Exp a = expression_();
        toReg_(a, t);
        fs_->freeReg = t + 1;
        int32_t jEnd = emitJump_(OP_JMP);
        expect_(Tok::Colon);
        patchHere_(jFalse);
        Exp b = expression_();
        toReg_(b, t);
        fs_->freeReg = t + 1;
        patchHere_(jEnd);
        return Exp::Make(Exp::Reg, t);
    }

    static int precedence_(Tok t) {
        switch (t) {
        case Tok::OrOr: return 1;
        case Tok::AndAnd: case Tok::KwIn: return 2;
        case Tok::Pipe: return 3;
        case Tok::Caret: return 4;
        case Tok::Amp: return 5;
        case Tok::Eq: case Tok::Ne: case Tok::Cmp3: return 6;
        case Tok::Lt: case Tok::Le: case Tok::Gt: case Tok::Ge: case Tok::KwInstanceof: return 7;
        case Tok::Shl: case Tok::Shr: case Tok::UShr: return 8;
        case Tok::Plus: case Tok::Minus: return 9;
        case Tok::Star: case Tok::Slash: case Tok::Percent: return 10;
        default: return 0;
        }
    }

    // Parses operators that bind tighter than limit. The right operand is parsed with the
    // operator's own precedence as limit, which makes operators left-associative: in a - b - c the
    // inner call stops at the second minus, so a - b is computed first.
    Exp binary_(int limit) {
        DepthGuard guard(this);
        Exp lhs = unary_();
        for (;;) {
            Tok op = tok_.kind;
            int prec = precedence_(op);
            if (prec == 0 || prec <= limit) {
                return lhs;
            }
            advance_();
            if (op == Tok::KwInstanceof) {
                fail_("classes are not supported ('instanceof')");
            }
            if (op == Tok::AndAnd || op == Tok::OrOr) {
                // The left value goes into t and stays the result if the jump is taken; otherwise
                // the right value overwrites it. The result is thus one of the operands, not a
                // converted bool.
                int32_t t = toNextRegKeep_(lhs);
                int32_t j = emitJump_(op == Tok::AndAnd ? OP_JMPIFNOT : OP_JMPIF, t);
                Exp rhs = binary_(prec);
                toReg_(rhs, t);
                fs_->freeReg = t + 1;
                patchHere_(j);
                lhs = Exp::Make(Exp::Reg, t);
                continue;
            }
            int32_t l = toAnyReg_(lhs);
            Exp rhs = binary_(prec);
            // Small integers ride in the instruction as a signed byte, so x + 5 needs no load and
            // x + -3 stores 0xFD. No code has been emitted for rhs yet, so there is nothing to
            // undo.
            if ((op == Tok::Plus || op == Tok::Minus) && rhs.kind == Exp::Int && rhs.info >= -128 && rhs.info <= 127) {
                freeExp_(lhs);
                int32_t t = allocReg_();
                emit_(Encode(op == Tok::Plus ? OP_ADDI : OP_SUBI, uint32_t(t), uint32_t(l), uint32_t(uint8_t(int8_t(rhs.info)))));
                lhs = Exp::Make(Exp::Reg, t);
                continue;
            }
            int32_t rhsK = -1;
            // Notes a constant right operand so that condJump_ can compare with it directly. The
            // operand is still loaded below, because the comparison may turn out to be used as a
            // value.
            if (op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Le || op == Tok::Gt || op == Tok::Ge) {
                if (rhs.kind == Exp::Int) {
                    rhsK = addConstant_(Value::Int(rhs.info));
                } else if (rhs.kind == Exp::Float) {
                    rhsK = addConstant_(Value::Flt(rhs.fval));
                } else if (rhs.kind == Exp::Const) {
                    rhsK = rhs.info;
                }
                if (rhsK > 255) {
                    rhsK = -1;
                }
            }
            int32_t r = toAnyReg_(rhs);
            // The right operand lies above the left one, so it is freed first. With operands in 6
            // and 7, the result reuses 6.
            freeExp_(rhs);
            freeExp_(lhs);
            int32_t t = allocReg_();
            Op code = OP_ADD;
            bool compare = false;
            switch (op) {
            case Tok::Plus: code = OP_ADD; break;
            case Tok::Minus: code = OP_SUB; break;
            case Tok::Star: code = OP_MUL; break;
            case Tok::Slash: code = OP_DIV; break;
            case Tok::Percent: code = OP_MOD; break;
            case Tok::Amp: code = OP_BAND; break;
            case Tok::Pipe: code = OP_BOR; break;
            case Tok::Caret: code = OP_BXOR; break;
            case Tok::Shl: code = OP_SHL; break;
            case Tok::Shr: code = OP_SHR; break;
            case Tok::UShr: code = OP_USHR; break;
            case Tok::Eq: code = OP_EQ; compare = true; break;
            case Tok::Ne: code = OP_NE; compare = true; break;
            case Tok::Lt: code = OP_LT; compare = true; break;
            case Tok::Le: code = OP_LE; compare = true; break;
            case Tok::Gt: code = OP_GT; compare = true; break;
            case Tok::Ge: code = OP_GE; compare = true; break;
            case Tok::Cmp3: code = OP_CMP3; break;
            case Tok::KwIn: code = OP_IN; break;
            default: fail_("unexpected operator");
            }
            int32_t at = emit_(Encode(code, uint32_t(t), uint32_t(l), uint32_t(r)));
            lhs = Exp::Make(Exp::Reg, t);
            if (compare) {
                // Records where the comparison is, so that a condition using it next can replace
                // it with a fused jump.
                lhs.cmpPc = at;
                lhs.cmpK = rhsK;
            }
        }
    }

    // A fresh temporary holding the value (never a local's own register), since the
    // result of && and || is written into it.
    int32_t toNextRegKeep_(Exp& e) {
        // A temporary already on top is reused as it is. Its comparison mark is dropped, since &&
        // and || need the actual value in the register.
        if (e.kind == Exp::Reg && e.info >= nactive_() && e.info == fs_->freeReg - 1) {
            e.cmpPc = -1;
            return e.info;
        }
        return toNextReg_(e);
    }

    Exp unary_() {
        DepthGuard guard(this);
        Tok op = tok_.kind;
        switch (op) {
        case Tok::Minus: {
            advance_();
            Exp e = unary_();
            if (e.kind == Exp::Int) {
                // Literals are negated here without code, so -5 remains an integer that can become
                // an immediate operand. The unsigned step makes the smallest integer wrap to
                // itself.
                e.info = int32_t(0u - uint32_t(e.info));
                return e;
            }
            if (e.kind == Exp::Float) {
                e.fval = -e.fval;
                return e;
            }
            return unaryOp_(OP_UNM, e);
        }
        case Tok::Bang: { advance_(); Exp e = unary_(); return unaryOp_(OP_NOT, e); }
        case Tok::Tilde: { advance_(); Exp e = unary_(); return unaryOp_(OP_BNOT, e); }
        case Tok::KwTypeof: { advance_(); Exp e = unary_(); return unaryOp_(OP_TYPEOF, e); }
        case Tok::KwClone: { advance_(); Exp e = unary_(); return unaryOp_(OP_CLONE, e); }
        case Tok::KwDelete: {
            advance_();
            Exp e = unary_();
            if (e.kind != Exp::Index) {
                fail_("can't delete an expression");
            }
            int32_t key = keyToReg_(e);
            // Releases key and object before the result is allocated, so the removed value can
            // land in the object's old register.
            freeExp_(e);
            int32_t t = allocReg_();
            emit_(Encode(OP_DELETE, uint32_t(t), uint32_t(e.info), uint32_t(key)));
            return Exp::Make(Exp::Reg, t);
        }
        case Tok::Inc:
        case Tok::Dec: {
            advance_();
            Exp target = unary_();
            return increment_(target, op == Tok::Inc ? 1 : -1, true);
        }
        default:
            return postfix_();
        }
    }

    Exp unaryOp_(Op op, Exp& e) {
        int32_t r = toAnyReg_(e);
        freeExp_(e);
        int32_t t = allocReg_();
        emit_(Encode(op, uint32_t(t), uint32_t(r), 0));
        return Exp::Make(Exp::Reg, t);
    }

    // ++/-- on a target; prefix yields the new value, postfix the old one.
    Exp increment_(Exp& target, int delta, bool prefix) {
        const Op op = delta > 0 ? OP_ADDI : OP_SUBI;
        if (target.kind == Exp::Local) {
            if (prefix) {
                emit_(Encode(op, uint32_t(target.info), uint32_t(target.info), 1));
                return Exp::Make(Exp::Local, target.info);
            }
            int32_t t = allocReg_();
            // The old value is saved before the local changes.
            emit_(Encode(OP_MOVE, uint32_t(t), uint32_t(target.info), 0));
            emit_(Encode(op, uint32_t(target.info), uint32_t(target.info), 1));
            return Exp::Make(Exp::Reg, t);
        }
        if (target.kind != Exp::Upval && target.kind != Exp::Env && target.kind != Exp::Index) {
            fail_("can't '++' or '--' an expression");
        }
        // The copy is read into oldReg while target stays a description for the store in
        // assignTo_.
        Exp current = target;
        int32_t oldReg = allocReg_();
        toReg_(current, oldReg);
        int32_t newReg = allocReg_();
        emit_(Encode(op, uint32_t(newReg), uint32_t(oldReg), 1));
        Exp value = Exp::Make(Exp::Reg, newReg);
        assignTo_(target, value);
        // The result is delivered in oldReg in both cases, so the prefix form copies the new value
        // over the old one. newReg can then be released.
        if (prefix) {
            emit_(Encode(OP_MOVE, uint32_t(oldReg), uint32_t(newReg), 0));
        }
        fs_->freeReg = oldReg + 1;
        return Exp::Make(Exp::Reg, oldReg);
    }

    Exp postfix_() {
        DepthGuard guard(this);
        bool atStatement = statementLevel_ == depth_ - 4;
        Exp e = primary_();
        for (;;) {
            switch (tok_.kind) {
            case Tok::Dot: {
                advance_();
                std::string name = expectName_();
                int32_t obj = toAnyReg_(e);
                // The step before has been loaded, while this one stays pending. In a.b.c the last
                // lookup can thus become a read, a store, a method call or a delete.
                e = indexConst_(obj, name);
                break;
            }
            case Tok::LBracket: {
                // A bracket on a new line starts an array literal of its own statement rather than
                // an index into this value. The ++ and -- cases below follow the same rule.
                if (tok_.newlineBefore) {
                    return e;
                }
                advance_();
                int32_t obj = toAnyReg_(e);
                Exp key = expression_();
                int32_t k = toAnyReg_(key);
                expect_(Tok::RBracket);
                e = Exp::Make(Exp::Index, obj);
                e.aux = k;
                break;
            }
            case Tok::LParen:
                e = call_(e);
                break;
            case Tok::Inc:
            case Tok::Dec: {
                if (tok_.newlineBefore) {
                    return e;
                }
                int delta = tok_.kind == Tok::Inc ? 1 : -1;
                advance_();
                // A statement's value is dropped, so x++ there is compiled as ++x.
                bool ends = tok_.kind == Tok::Semicolon || tok_.kind == Tok::RBrace || tok_.kind == Tok::End ||
                            tok_.kind == Tok::RParen || tok_.kind == Tok::Comma || tok_.newlineBefore;
                // Position alone is not enough: in `x++ + y` the x++ comes first in the statement,
                // but its old value is used, so the next token must also end the expression.
                return increment_(e, delta, atStatement && ends);
            }
            default:
                return e;
            }
        }
    }

    // Lays out a call in consecutive registers: function at base, `this` at base + 1, then the
    // arguments; the result replaces the function. For f(1, 2) with base 5 the arguments go into 7
    // and 8 and the count passed is 3, `this` included.
    Exp call_(Exp& callee) {
        int32_t base;
        if (callee.kind == Exp::Index) {
            if (callee.keyConst) {
                // One instruction fetches the method and passes the object as `this`, so the
                // object's register can be given up first and reused as base.
                freeExp_(callee);
                base = allocReg_();
                allocReg_();
                emit_(Encode(OP_PREPCALLK, uint32_t(base), uint32_t(callee.info), uint32_t(callee.aux)));
            } else {
                int32_t obj = callee.info, key = callee.aux;
                // Object and key stay reserved here. The get writes base before the move reads the
                // object, so base must not be the object's register.
                base = allocReg_();
                allocReg_();
                emit_(Encode(OP_GET, uint32_t(base), uint32_t(obj), uint32_t(key)));
                emit_(Encode(OP_MOVE, uint32_t(base + 1), uint32_t(obj), 0));
            }
        } else {
            freeExp_(callee);
            base = allocReg_();
            toReg_(callee, base);
            allocReg_();
            // A call without an object passes on the caller's own `this` from register 0.
            emit_(Encode(OP_MOVE, uint32_t(base + 1), 0, 0));
        }
        expect_(Tok::LParen);
        int32_t nargs = 1;
        while (tok_.kind != Tok::RParen) {
            Exp arg = expression_();
            toSlot_(arg, base + 1 + nargs);
            ++nargs;
            // The count includes `this`, so 199 written arguments are the most accepted.
            if (nargs > 200) {
                fail_("too many arguments");
            }
            if (tok_.kind != Tok::RParen) {
                expect_(Tok::Comma);
            }
        }
        advance_();
        emit_(Encode(OP_CALL, uint32_t(base), uint32_t(nargs), 0));
        fs_->freeReg = base + 1;
        return Exp::Make(Exp::Reg, base);
    }

    Exp primary_() {
        switch (tok_.kind) {
        case Tok::Integer: { Exp e = Exp::Make(Exp::Int, tok_.ival); advance_(); return e; }
        case Tok::Float: { Exp e = Exp::Make(Exp::Float); e.fval = tok_.fval; advance_(); return e; }
        case Tok::String: { Exp e = Exp::Make(Exp::Const, stringConstant_(tok_.text)); advance_(); return e; }
        case Tok::KwNull: advance_(); return Exp::Make(Exp::Null);
        case Tok::KwTrue: advance_(); return Exp::Make(Exp::Bool, 1);
        case Tok::KwFalse: advance_(); return Exp::Make(Exp::Bool, 0);
        // Every function declares `this` as its first local, so no lookup is needed.
        case Tok::KwThis: advance_(); return Exp::Make(Exp::Local, 0);
        case Tok::KwLine: { Exp e = Exp::Make(Exp::Int, tok_.line); advance_(); return e; }
        case Tok::KwFile: advance_(); return Exp::Make(Exp::Const, stringConstant_(std::string(sourceName_)));
        case Tok::Identifier: {
            std::string name = tok_.text;
            advance_();
            auto en = enums_.find(name);
            // A local of the current function with the enum's name takes precedence. Otherwise a
            // member must follow, and its value is inserted like a literal; the enum itself is not
            // a value.
            if (en != enums_.end() && findLocal_(*fs_, name) < 0) {
                expect_(Tok::Dot);
                std::string member = expectName_();
                auto m = en->second.find(member);
                if (m == en->second.end()) {
                    fail_("invalid enum member '" + member + "'");
                }
                return constantExp_(m->second);
            }
            return resolveName_(name);
        }
        case Tok::DoubleColon: {
            advance_();
            std::string name = expectName_();
            int32_t t = allocReg_();
            // A leading `::` starts the lookup at the root table instead of going through locals
            // or the environment.
            emit_(Encode(OP_LOADROOT, uint32_t(t), 0, 0));
            return indexConst_(t, name);
        }
        case Tok::LParen: {
            advance_();
            Exp e = expression_();
            expect_(Tok::RParen);
            // Reading the lookup now takes away its role as a target. It also affects calls:
            // (a.b)() passes the caller's `this`, while a.b() passes a.
            if (e.kind == Exp::Index || e.kind == Exp::Env || e.kind == Exp::Upval) {
                toNextReg_(e);
            }
            // A parenthesised comparison keeps its computed value and is tested through its
            // register.
            e.cmpPc = -1;
            return e;
        }
        case Tok::KwFunction: {
            advance_();
            int32_t t = allocReg_();
            functionBody_("(anonymous)", t);
            return Exp::Make(Exp::Reg, t);
        }
        case Tok::LBrace: return tableLiteral_();
        case Tok::LBracket: return arrayLiteral_();
        case Tok::KwClass:
        case Tok::KwBase:
        case Tok::KwYield:
        case Tok::KwResume:
        case Tok::KwConstructor:
            fail_("classes, generators and threads are not supported");
        default:
            fail_("expression expected");
        }
    }

    // Builds the table in t and adds one entry at a time, with the key in t + 1 and the value in t
    // + 2. Both registers are released after an entry, so the table's length does not affect the
    // stack size.
    Exp tableLiteral_() {
        advance_();
        int32_t t = allocReg_();
        emit_(Encode(OP_NEWTABLE, uint32_t(t), 0, 0));
        while (tok_.kind != Tok::RBrace) {
            DepthGuard guard(this);
            int32_t k = allocReg_();
            int32_t v;
            if (tok_.kind == Tok::KwFunction) {
                advance_();
                std::string name = expectName_();
                Exp key = Exp::Make(Exp::Const, stringConstant_(name));
                toReg_(key, k);
                v = allocReg_();
                functionBody_(name, v);
            } else {
                if (tok_.kind == Tok::LBracket) {
                    advance_();
                    Exp key = expression_();
                    toReg_(key, k);
                    expect_(Tok::RBracket);
                    expect_(Tok::Assign);
                } else if (tok_.kind == Tok::Identifier || tok_.kind == Tok::String) {
                    Exp key = Exp::Make(Exp::Const, stringConstant_(tok_.text));
                    toReg_(key, k);
                    advance_();
                    // Named and quoted keys accept either ':' or '=', while computed keys in
                    // brackets require '='.
                    if (!accept_(Tok::Colon)) {
                        expect_(Tok::Assign);
                    }
                } else {
                    fail_("expected a table slot");
                }
                // Drops what a computed key needed beyond its own register, so that the value
                // follows directly after it.
                fs_->freeReg = k + 1;
                Exp value = expression_();
                v = k + 1;
                toSlot_(value, v);
            }
            emit_(Encode(OP_NEWSLOT, uint32_t(t), uint32_t(k), uint32_t(v)));
            fs_->freeReg = t + 1;
            accept_(Tok::Comma);
            if (tok_.kind == Tok::End) {
                fail_("expected '}'");
            }
        }
        advance_();
        return Exp::Make(Exp::Reg, t);
    }

    Exp arrayLiteral_() {
        advance_();
        int32_t t = allocReg_();
        // Emitted before the element count is known; its position is kept so the count can be
        // filled in at the end.
        int32_t at = emit_(Encode(OP_NEWARRAY, uint32_t(t), 0, 0));
        int32_t count = 0;
        while (tok_.kind != Tok::RBracket) {
            if (tok_.kind == Tok::End) {
                fail_("expected ']'");
            }
            Exp value = expression_();
            int32_t v = t + 1;
            toSlot_(value, v);
            emit_(Encode(OP_APPEND, uint32_t(t), uint32_t(v), 0));
            fs_->freeReg = t + 1;
            ++count;
            accept_(Tok::Comma);
        }
        advance_();
        // The operand holds at most 255. Elements arrive through OP_APPEND one by one, so a longer
        // array loses nothing by the cap.
        fs_->code[size_t(at)] = Encode(OP_NEWARRAY, uint32_t(t), uint32_t(count > 255 ? 255 : count), 0);
        return Exp::Make(Exp::Reg, t);
    }

    SQVM* vm_;
    Lexer lexer_;
    // A view, so the caller's text must stay alive until Run has returned.
    std::string_view sourceName_;
    Token tok_;
    int32_t prevLine_ = 0;
    Tok prevKind_ = Tok::End;
    // The function that receives emitted code. functionBody_ switches it to the parent for a while
    // when it compiles default values.
    FuncState* fs_ = nullptr;
    int32_t depth_ = 0;
    // The starting value is far below any depth, so it matches nothing until a statement sets it.
    int32_t statementLevel_ = -100;
    CompileError error_;
    // Kept for the whole compile and shared by its functions, unlike the per-function constant
    // tables.
    std::map<std::string, Value> constants_;
    std::map<std::string, std::map<std::string, Value>> enums_;
};

}  // namespace

// Returns the top-level function, or null with error filled in. The compiler object is placed on
// the heap and discarded after this one run.
Proto* Compile(SQVM* vm, std::string_view source, std::string_view sourceName, CompileError& error) {
    auto compiler = std::make_unique<Compiler>(vm, source, sourceName);
    return compiler->Run(error);
}

}  // namespace Sq
