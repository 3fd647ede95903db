#pragma once
// The splash logo: logo/velmo_logo.png (made by logo/make_logo.py), compiled into the program.
// The bytes are generated from the PNG at configure time (VelmoLogo.cpp in the build folder).

#include <cstddef>
#include <cstdint>

namespace velmo {

extern const uint8_t kVelmoLogoPng[];
extern const size_t kVelmoLogoPngSize;

}  // namespace velmo
