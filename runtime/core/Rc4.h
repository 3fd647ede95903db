#pragma once
// The RC4 stream cipher (also called ARC4), as zip packages are enciphered under the option
// "encKey": the key schedule over the key's bytes, then the keystream from its first byte (none
// discarded) XORed onto the data. It hides a package's bytes; it proves nothing about who made
// them.

#include <cstddef>
#include <cstdint>

namespace velmo {

// Enciphers or deciphers `data` in place (the same operation). An empty key leaves it unchanged.
void rc4Crypt(const uint8_t* key, size_t keyLength, uint8_t* data, size_t size);

}  // namespace velmo
