/*
 * Walks a function prototype and its nested functions before they run, stopping at the first fault
 * and describing it in the caller's error string. Whole-function limits come first, since the
 * instruction loop relies on them. Each instruction is then tested twice: operand by operand
 * against the kinds listed in kOpInfo, and by opcode for rules that join several operands or
 * instructions. Nested functions are visited last, by recursion.
 */
#include "script/SqVerifier.h"

#include "script/SqOpcodes.h"

namespace Sq {

// Rows follow the order of SQ_OPCODES and are indexed by opcode, so verify must reject values from
// OP_COUNT up before reading a row.
const OpInfo kOpInfo[OP_COUNT] = {
#define SQ_OP_INFO(name, a, b, c) {#name, Opnd::a, Opnd::b, Opnd::c},
    SQ_OPCODES(SQ_OP_INFO)
#undef SQ_OP_INFO
};

namespace {

std::string where(const Proto* p, size_t pc) {
    std::string name = p->name ? p->name->text : std::string("?");
    return "function '" + name + "' instruction " + std::to_string(pc) + ": ";
}

// Leaves error untouched on success. The top level has depth 0, so depths up to kMaxProtoDepth
// pass and the next one fails, which bounds the recursion.
bool verify(const Proto* p, std::string& error, int depth) {
    if (depth > kMaxProtoDepth) {
        error = "functions nested too deeply";
        return false;
    }
    const size_t n = p->code.size();
    if (n == 0 || p->lines.size() != n) {
        error = "function without code or line table";
        return false;
    }
    if (p->nparams < 1 || p->ndefaults >= p->nparams) {
        error = "bad parameter counts";
        return false;
    }
    // Varargs need one more register: 3 parameters with varargs require a stack size of at least
    // 4.
    const uint32_t fixed = p->nparams + (p->varargs ? 1u : 0u);
    if (p->stackSize < fixed || p->stackSize > 256) {
        error = "bad stack size";
        return false;
    }
    if (p->upvals.size() > 255) {
        error = "too many upvalues";
        return false;
    }
    for (const Value& k : p->constants) {
        if (k.type != T::Null && k.type != T::Integer && k.type != T::Float && k.type != T::Bool &&
            k.type != T::String) {
            error = "bad constant type";
            return false;
        }
    }
    // Without a final return, execution could run past the end of the code.
    if (OpOf(p->code[n - 1]) != OP_RETURN) {
        error = "function does not end with a return";
        return false;
    }
    const uint32_t stack = p->stackSize;
    for (size_t pc = 0; pc < n; ++pc) {
        const uint32_t ins = p->code[pc];
        const Op op = OpOf(ins);
        if (op >= OP_COUNT) {
            error = where(p, pc) + "unknown opcode";
            return false;
        }
        const OpInfo& info = kOpInfo[op];
        const bool bx = IsBxForm(op);
        const uint32_t a = ArgA(ins);
        auto check = [&](Opnd kind, uint32_t value, bool isBx) -> bool {
            switch (kind) {
            case Opnd::Reg: return value < stack;
            case Opnd::Const: return value < p->constants.size();
            case Opnd::Upv: return value < p->upvals.size();
            case Opnd::Func: return value < p->protos.size();
            case Opnd::Jump: {
                // Offsets count from the next instruction: at pc 4, -5 reaches 0 and passes, while
                // -6 gives -1 and fails. Signed 64-bit arithmetic keeps that -1 from wrapping.
                int64_t target = int64_t(pc) + 1 + (isBx ? ArgSBx(ins) : 0);
                return target >= 0 && target < int64_t(n);
            }
            default: return true;
            }
        };
        bool ok = check(info.a, a, false);
        if (bx) {
            ok = ok && check(info.b, ArgBx(ins), true);
        } else {
            ok = ok && check(info.b, ArgB(ins), false) && check(info.c, ArgC(ins), false);
        }
        if (!ok) {
            error = where(p, pc) + "operand out of range (" + info.name + ")";
            return false;
        }
        switch (op) {
        // The sum itself must be a register: with a stack size of 6, A = 2 allows B up to 3.
        case OP_LOADNULL: ok = a + ArgB(ins) < stack; break;
        case OP_CALL: ok = ArgB(ins) >= 1 && a + ArgB(ins) < stack; break;
        case OP_RETURN: ok = ArgB(ins) <= 1; break;
        case OP_FOREACH: ok = a + 3 < stack; break;
        case OP_PREPCALLK: ok = a + 1 < stack; break;
        case OP_EQJ:
        case OP_LTJ:
        case OP_LEJ:
        case OP_EQJK:
        case OP_LTJK:
        case OP_LEJK:
        case OP_GTJK:
        // The length test comes first so that reading pc + 1 stays in bounds; it also guarantees
        // an instruction after the jump.
        case OP_GEJK: ok = pc + 2 < n && OpOf(p->code[pc + 1]) == OP_JMP && ArgC(ins) <= 1; break;
        case OP_FORLT:
        case OP_FORLTK: ok = pc + 2 < n && OpOf(p->code[pc + 1]) == OP_JMP; break;
        case OP_CLOSURE: {
            const Proto* child = p->protos[ArgBx(ins)];
            ok = child != nullptr && a + child->ndefaults < stack;
            if (ok) {
                for (const UpvalDesc& u : child->upvals) {
                    // A capture names either a register or an upvalue of the enclosing function p,
                    // so it is checked here, where both limits are known.
                    if (u.inStack ? u.index >= stack : u.index >= p->upvals.size()) {
                        ok = false;
                    }
                }
            }
            break;
        }
        default: break;
        }
        if (!ok) {
            error = where(p, pc) + "operands out of range (" + info.name + ")";
            return false;
        }
    }
    for (const Proto* child : p->protos) {
        if (child == nullptr || !verify(child, error, depth + 1)) {
            if (child == nullptr) {
                error = "missing nested function";
            }
            return false;
        }
    }
    return true;
}

}  // namespace

// A top-level function has no enclosing function to capture from.
bool VerifyProto(const Proto* p, std::string& error) {
    if (!p->upvals.empty()) {
        error = "top-level function with free variables";
        return false;
    }
    return verify(p, error, 0);
}

}  // namespace Sq
