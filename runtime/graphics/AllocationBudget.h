#pragma once
// The most memory one graphics call may allocate at once: the storage of a WebGL buffer, texture
// or renderbuffer, a drawing buffer, a 2D canvas's picture, or the copies a read-back of a
// picture holds. A script turn that grows the process past its ceiling ("scriptTurnMemoryMiB")
// is stopped, but only between the engine's steps: one call that asks for gigabytes
// (bufferData(2^31 - 1), a 16384 × 16384 texture) gets them, and seconds of the driver's work,
// before the ceiling can act, and on a phone the system ends the game first. So every such call
// compares what it is about to allocate with this budget and refuses past it, before anything is
// allocated, the way a device out of memory answers: WebGL with GL_OUT_OF_MEMORY (the object
// keeps what it had), a drawing buffer made smaller (WebGL lets it be), a 2D canvas with no
// picture, a read-back of a picture with none.
//
// The option "graphicsAllocationMiB" sets the budget (0: none); its default fits a phone's
// largest textures with room to spare. Main thread.

#include <cstdint>

namespace velmo {

// A phone game's largest single allocation is a 4096 × 4096 RGBA atlas (64 MiB) or a drawing
// buffer the size of a tablet's screen (2732 × 2048: 21 MiB and its depth and stencil); 256 MiB
// is four such atlases in one call (an 8192 × 8192 RGBA texture fits), and half of what a whole
// script turn may grow the process by.
inline constexpr uint64_t kDefaultGraphicsAllocationMiB = 256;

// What a canvas's picture holds a pixel, in a WebGL drawing buffer and a 2D canvas alike: its
// RGBA colour and its 8-bit stencil.
inline constexpr uint64_t kPictureBytesPerPixel = 5;

// The budget in bytes, read from the option on each call (no budget: UINT64_MAX).
uint64_t graphicsAllocationBudget();

// width × height × bytesPerPixel, saturating at UINT64_MAX instead of wrapping.
uint64_t pictureBytes(uint64_t width, uint64_t height, uint64_t bytesPerPixel);

inline bool withinAllocationBudget(uint64_t bytes) {
    return bytes <= graphicsAllocationBudget();
}

// Shrinks width × height, keeping its proportions as closely as whole pixels allow, until
// `bytesPerPixel` bytes a pixel are within the budget; each side stays at least 1. False (the
// size unchanged) when it was within already.
bool shrinkToAllocationBudget(uint32_t& width, uint32_t& height, uint64_t bytesPerPixel);

}  // namespace velmo
