#pragma once
// Stands for arc4random and its relatives: unpredictable numbers from the kernel's random source
// (getrandom), for identifiers and suffixes that must not repeat between runs. Any thread.

#include <cstddef>
#include <cstdint>

namespace velmo::platform {

void randomBytes(void* out, size_t length);
// arc4random: a uniformly distributed 32-bit number.
uint32_t randomUInt32();

}  // namespace velmo::platform
