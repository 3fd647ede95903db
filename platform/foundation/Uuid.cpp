/*
 * Fills 16 random bytes, forces the version nibble to 4 and the top variant bits to 10, and prints
 * them as upper-case hexadecimal in the 8-4-4-4-12 grouping.
 */
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <cstdio>

#include "platform/foundation/Random.h"

namespace velmo::platform {

std::string makeUuidString() {
    uint8_t b[16];
    randomBytes(b, sizeof b);
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // 37 holds the 36 characters plus the NUL that snprintf writes.
    char text[37];
    snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return std::string(text, 36);
}

}  // namespace velmo::platform
