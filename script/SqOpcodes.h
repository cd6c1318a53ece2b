// The instruction set of the script machine.
// An instruction is 32 bits: opcode in bits 0-7, A in 8-15, B in 16-23, C in 24-31; Bx is
// B and C together (16 bits), sBx is Bx minus 32767 (jumps are relative to the next
// instruction). R[x] is register x of the running function (R[0] is `this`, the parameters
// follow), K[x] its constant x, U[x] its upvalue x.
#pragma once

#include <cstdint>

namespace Sq {

// Operand kinds, used by the verifier to check every operand before a function runs.
enum class Opnd : uint8_t {
    None,    // unused
    Reg,     // a register
    Const,   // a constant index
    Upv,     // an upvalue index
    Num,     // a count or flag, checked by the opcode's own rule
    Jump,    // sBx: a relative jump target
    Func,    // Bx: a nested function index
    Imm,     // a signed immediate
};

// name, A, B, C (for Bx forms the kind sits in B and C is None)
#define SQ_OPCODES(X)                                                       \
    X(MOVE, Reg, Reg, None)          /* R[A] = R[B] */                      \
    X(LOADK, Reg, Const, None)       /* R[A] = K[Bx] */                     \
    X(LOADINT, Reg, Imm, None)       /* R[A] = sBx */                       \
    X(LOADNULL, Reg, Num, None)      /* R[A..A+B] = null */                 \
    X(LOADBOOL, Reg, Num, None)      /* R[A] = B != 0 */                    \
    X(LOADROOT, Reg, None, None)     /* R[A] = root table */                \
    X(GETUPVAL, Reg, Upv, None)      /* R[A] = U[B] */                      \
    X(SETUPVAL, Reg, Upv, None)      /* U[B] = R[A] */                      \
    X(GETENV, Reg, Const, None)      /* R[A] = this[K[Bx]], else root */    \
    X(SETENV, Reg, Const, None)      /* this or root [K[Bx]] = R[A] */      \
    X(NEWSLOTENV, Reg, Const, None)  /* this[K[Bx]] <- R[A] */              \
    X(GET, Reg, Reg, Reg)            /* R[A] = R[B][R[C]] */                \
    X(GETK, Reg, Reg, Const)         /* R[A] = R[B][K[C]] */                \
    X(SET, Reg, Reg, Reg)            /* R[A][R[B]] = R[C] */                \
    X(SETK, Reg, Const, Reg)         /* R[A][K[B]] = R[C] */                \
    X(NEWSLOT, Reg, Reg, Reg)        /* R[A][R[B]] <- R[C] */               \
    X(DELETE, Reg, Reg, Reg)         /* R[A] = delete R[B][R[C]] */         \
    X(PREPCALLK, Reg, Reg, Const)    /* R[A+1] = R[B]; R[A] = R[B][K[C]] */ \
    X(NEWTABLE, Reg, None, None)                                            \
    X(NEWARRAY, Reg, Num, None)                                             \
    X(APPEND, Reg, Reg, None)        /* R[A].append(R[B]) */                \
    X(CLONE, Reg, Reg, None)                                                \
    X(ADD, Reg, Reg, Reg)                                                   \
    X(SUB, Reg, Reg, Reg)                                                   \
    X(MUL, Reg, Reg, Reg)                                                   \
    X(DIV, Reg, Reg, Reg)                                                   \
    X(MOD, Reg, Reg, Reg)                                                   \
    X(ADDI, Reg, Reg, Imm)           /* R[A] = R[B] + signed C */           \
    X(SUBI, Reg, Reg, Imm)           /* R[A] = R[B] - signed C */           \
    X(BAND, Reg, Reg, Reg)                                                  \
    X(BOR, Reg, Reg, Reg)                                                   \
    X(BXOR, Reg, Reg, Reg)                                                  \
    X(SHL, Reg, Reg, Reg)                                                   \
    X(SHR, Reg, Reg, Reg)                                                   \
    X(USHR, Reg, Reg, Reg)                                                  \
    X(UNM, Reg, Reg, None)                                                  \
    X(NOT, Reg, Reg, None)                                                  \
    X(BNOT, Reg, Reg, None)                                                 \
    X(TYPEOF, Reg, Reg, None)                                               \
    X(EQ, Reg, Reg, Reg)                                                    \
    X(NE, Reg, Reg, Reg)                                                    \
    X(LT, Reg, Reg, Reg)                                                    \
    X(LE, Reg, Reg, Reg)                                                    \
    X(GT, Reg, Reg, Reg)                                                    \
    X(GE, Reg, Reg, Reg)                                                    \
    X(CMP3, Reg, Reg, Reg)                                                  \
    X(IN, Reg, Reg, Reg)             /* R[A] = R[B] in R[C] */              \
    X(EQJ, Reg, Reg, Num)            /* if ((R[A] == R[B]) == C) skip next, else take it; next is JMP */ \
    X(LTJ, Reg, Reg, Num)            /* if ((R[A] < R[B]) != C) skip next */ \
    X(LEJ, Reg, Reg, Num)            /* if ((R[A] <= R[B]) != C) skip next */ \
    X(EQJK, Reg, Const, Num)         /* the same against a constant: R[A] == K[B] */ \
    X(LTJK, Reg, Const, Num)         /* R[A] < K[B] */                      \
    X(LEJK, Reg, Const, Num)         /* R[A] <= K[B] */                     \
    X(GTJK, Reg, Const, Num)         /* R[A] > K[B] */                      \
    X(GEJK, Reg, Const, Num)         /* R[A] >= K[B] */                     \
    X(FORLT, Reg, Reg, Imm)          /* R[A] += sC; take next (JMP) if R[A] < R[B], else skip it */ \
    X(FORLTK, Reg, Const, Imm)       /* R[A] += sC; take next (JMP) if R[A] < K[B], else skip it */ \
    X(JMP, None, Jump, None)                                                \
    X(JMPIF, Reg, Jump, None)                                               \
    X(JMPIFNOT, Reg, Jump, None)                                            \
    X(CALL, Reg, Num, None)          /* R[A] = R[A](R[A+1..A+B]); R[A+1] is this */ \
    X(RETURN, Reg, Num, None)        /* return B ? R[A] : null */           \
    X(CLOSE, Reg, None, None)        /* close upvalues of R[A..] */         \
    X(CLOSURE, Reg, Func, None)      /* R[A] = closure; defaults in R[A+1..] */ \
    X(FOREACH, Reg, Jump, None)      /* R[A] container, R[A+1] position, R[A+2] key, R[A+3] value; jump when done */ \
    X(THROW, Reg, None, None)                                               \
    X(PUSHTRAP, Reg, Jump, None)     /* on error: R[A] = error, go to target */ \
    X(POPTRAP, None, Num, None)      /* drop B traps */

enum Op : uint8_t {
#define SQ_OP_ENUM(name, a, b, c) OP_##name,
    SQ_OPCODES(SQ_OP_ENUM)
#undef SQ_OP_ENUM
    OP_COUNT
};

struct OpInfo {
    const char* name;
    Opnd a, b, c;
};
extern const OpInfo kOpInfo[OP_COUNT];

constexpr int kSbxBias = 32767;

inline uint32_t Encode(Op op, uint32_t a, uint32_t b, uint32_t c) {
    return uint32_t(op) | (a << 8) | (b << 16) | (c << 24);
}
inline uint32_t EncodeBx(Op op, uint32_t a, uint32_t bx) { return uint32_t(op) | (a << 8) | (bx << 16); }
inline uint32_t EncodeSBx(Op op, uint32_t a, int32_t sbx) { return EncodeBx(op, a, uint32_t(sbx + kSbxBias)); }
inline Op OpOf(uint32_t i) { return Op(i & 0xFF); }
inline uint32_t ArgA(uint32_t i) { return (i >> 8) & 0xFF; }
inline uint32_t ArgB(uint32_t i) { return (i >> 16) & 0xFF; }
inline uint32_t ArgC(uint32_t i) { return i >> 24; }
inline uint32_t ArgBx(uint32_t i) { return i >> 16; }
inline int32_t ArgSBx(uint32_t i) { return int32_t(i >> 16) - kSbxBias; }
inline int32_t ArgSC(uint32_t i) { return int32_t(int8_t(uint8_t(i >> 24))); }

// Does the opcode use the Bx form (B and C as one 16-bit operand)?
inline bool IsBxForm(Op op) {
    switch (op) {
    case OP_LOADK: case OP_LOADINT: case OP_GETENV: case OP_SETENV: case OP_NEWSLOTENV:
    case OP_JMP: case OP_JMPIF: case OP_JMPIFNOT: case OP_CLOSURE: case OP_FOREACH:
    case OP_PUSHTRAP:
        return true;
    default:
        return false;
    }
}

}  // namespace Sq
