/*
 * Runs the RC4 key schedule, then XORs the keystream onto the data in place. Running it twice with
 * the same key gives back the input.
 */
#include "runtime/core/Rc4.h"

#include <utility>

namespace velmo {

void rc4Crypt(const uint8_t* key, size_t keyLength, uint8_t* data, size_t size) {
    if (!key || keyLength == 0 || !data)
        return;
    uint8_t state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key repeats across the 256 steps: a 5-byte key is read as bytes 0..4, 0..4, and so
        // on.
        j = uint8_t(j + state[i] + key[size_t(i) % keyLength]);
        std::swap(state[i], state[j]);
    }
    uint8_t a = 0, b = 0;
    for (size_t n = 0; n < size; ++n) {
        a = uint8_t(a + 1);
        b = uint8_t(b + state[a]);
        std::swap(state[a], state[b]);
        data[n] ^= state[uint8_t(state[a] + state[b])];
    }
}

}  // namespace velmo
