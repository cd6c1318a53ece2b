// The records of a baked animation tree (".atr.bin"): a 72-byte header naming the root node,
// and 84-byte node records, each with its kind's data and, for nodes with children, one run
// of consecutive child records. Little-endian; pointer fields are BakedPtr (file offsets
// until fixed up). The offsets that transition and blend data carry are fixed up but their
// targets are never read. Images belong to the one thread that loads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/BakedPtr.h"

namespace Talvek {

struct AnimTreeClipData {
    static constexpr uint8_t PlayWhenEntered = 0x01;
    static constexpr uint8_t Loop = 0x02;
    static constexpr uint8_t StopAtZeroWeight = 0x04;
    static constexpr uint8_t UseFPS = 0x08;

    char animation[128];
    uint8_t flags;
    uint8_t unused[3];
    float fps;   // applied when UseFPS is set
};

struct AnimTreeTransitionData {
    float duration;        // seconds of a cross-fade
    uint32_t unused;
    uint32_t initialChild;
    uint32_t fixupCount;   // offsets that follow the record
};

struct AnimTreeBlendData {
    uint8_t unused[16];
    uint32_t fixupCount;   // offsets that follow the record
};

struct AnimTreeNodeData {
    enum Kind : uint32_t { Clip = 0, Transition = 1, Blend = 2 };
    // Larger values mark a damaged file.
    static constexpr uint32_t MaxChildren = 1024;
    static constexpr uint32_t MaxDepth = 64;

    char name[64];
    uint32_t kind;
    uint32_t childCount;
    uint32_t fixupCount;   // 1: the kind data alone; 2: the children too
    // The kind data: one field, read as the record's kind says.
    union {
        BakedPtr<AnimTreeClipData> clip;
        BakedPtr<AnimTreeTransitionData> transition;
        BakedPtr<AnimTreeBlendData> blend;
    };
    BakedPtr<AnimTreeNodeData> children;
};

struct AnimTreeHeaderData {
    // Checks every count, name, kind, index and offset of a freshly loaded image and fixes
    // its pointer runs. False, logged with the image's name and the fault, when the image is
    // damaged; it must then not be used.
    static bool Fixup(BakedImage& image);

    uint8_t unused[64];
    uint32_t fixupCount;   // 1
    BakedPtr<AnimTreeNodeData> root;
};

static_assert(sizeof(AnimTreeClipData) == 136 && offsetof(AnimTreeClipData, flags) == 128);
static_assert(sizeof(AnimTreeTransitionData) == 16 && sizeof(AnimTreeBlendData) == 20);
static_assert(sizeof(AnimTreeNodeData) == 84 && offsetof(AnimTreeNodeData, clip) == 76 &&
              offsetof(AnimTreeNodeData, children) == 80);
static_assert(sizeof(AnimTreeHeaderData) == 72 && offsetof(AnimTreeHeaderData, root) == 68);

}  // namespace Talvek
