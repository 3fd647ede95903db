#pragma once
// The render command list: one frame's drawing as a flat array of 32-bit words that the
// traversal writes and a renderer executes. Each command is an opcode word followed by its
// operands (integers, or float bits where the opcode table says so). Word 0 is reserved for the
// executor, which stores the number of words used there; a frame's commands start at word 1.
//
// The list grows by half its size up to 800,000 words and then by what the command being
// written needs. Growth is checked after each command, and 10 words stay spare, so a command
// (at most 5 words) always fits. A growth the allocator refuses stops emission for the rest of
// the frame (logged once); the words already written stay valid.

#include <cstdint>

namespace velmo {

enum RenderOpcode : int32_t {
    RC_CLEAR = 0,
    RC_DRAW = 1,
    RC_SET_BLEND = 2,
    RC_BIND_TARGET = 4,
    RC_RESIZE_TARGET = 5,
    RC_SCISSOR = 6,
    RC_NO_SCISSOR = 7,
    RC_STENCIL_ON = 8,
    RC_STENCIL_OFF = 9,
    RC_PUSH_MASK = 10,
    RC_POP_MASK = 11,
    RC_CLEAR_BUFFERS = 12,
    RC_UPLOAD_VERTICES = 14,
    RC_DRAW_TARGET = 15,
    RC_DRAW_FILTERED = 19,
    RC_DRAW_TARGET_FILTERED = 20,
    RC_DRAW_TEXT = 21,
    RC_DRAW_GRAPHICS = 22,
    RC_DRAW_TEXT_FILTERED = 23,
    RC_DRAW_GRAPHICS_FILTERED = 24,
    RC_USE_CUSTOM_INDICES = 25,
    RC_UPLOAD_INDICES = 26,
    RC_SET_SMOOTHING = 27,
    // RC_UPLOAD_VERTICES for a range of 4-word vertices, drawn white and opaque.
    RC_UPLOAD_PLAIN_VERTICES = 28,
};

// Words of each command, opcode included, by opcode; 0 for the numbers no command uses.
inline constexpr int32_t kRenderCommandWords[] = {3, 4, 2, 0, 4, 4, 5, 1, 1, 1, 2, 2, 4, 0,
                                                  3, 3, 0, 0, 0, 5, 4, 3, 3, 4, 4, 2, 3, 3, 3};
inline constexpr int32_t kRenderOpcodeCount = int32_t(sizeof(kRenderCommandWords) / sizeof(int32_t));
static_assert(kRenderOpcodeCount == RC_UPLOAD_PLAIN_VERTICES + 1);

// The words a command of `opcode` takes, 0 for an unknown opcode.
constexpr int32_t renderCommandWords(int32_t opcode) {
    return opcode >= 0 && opcode < kRenderOpcodeCount ? kRenderCommandWords[opcode] : 0;
}

class RenderCommandList {
public:
    static constexpr int32_t kInitialCapacity = 2000;
    // The point from which the list grows only by what a command needs.
    static constexpr int32_t kGeometricLimit = 800000;
    static constexpr int32_t kSpareWords = 10;

    RenderCommandList();
    ~RenderCommandList();
    RenderCommandList(const RenderCommandList&) = delete;
    RenderCommandList& operator=(const RenderCommandList&) = delete;

    // Starts a frame's list: word 1 is the next written, emission resumes after a failure.
    void restart();

    // Room for a command of `count` words at writePos, or null once emission has stopped.
    int32_t* reserve(int32_t count) {
        if (stopped || writePos + count > capacity)
            return nullptr;
        return words + writePos;
    }
    // Advances past the command just written at reserve()'s pointer and grows when needed.
    void commit(int32_t count) {
        writePos += count;
        if (writePos > growThreshold)
            grow();
    }
    float floatAt(int32_t index) const;

    // The most words the list may hold; growth past it fails as an allocation failure would
    // (tests lower it to see that failure).
    void setWordLimit(int32_t limit) { wordLimit = limit; }

    int32_t* words = nullptr;
    int32_t writePos = 1;
    int32_t capacity = 0;
    int32_t growThreshold = 0;
    // Index of the last RC_DRAW written (0: none), for merging.
    int32_t lastDrawIndex = 0;
    // Index of the open RC_UPLOAD_VERTICES command's end word (0: no range open); the matching
    // RC_UPLOAD_INDICES end word lies 3 words further.
    int32_t rangeEndIndex = 0;
    // Index of the flag word of the frame's RC_USE_CUSTOM_INDICES command.
    int32_t customIndexFlagIndex = 0;
    bool stopped = false;

private:
    void grow();

    int32_t wordLimit = 1 << 28;
};

}  // namespace velmo
