#pragma once
// The two forms PropertyList reads, each in a file of its own, and what they share. Each reader
// fills `out` with the whole tree and answers true, or answers false with why in `why` (out is then
// left unspecified); neither logs. Pure; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.h"

namespace velmo::platform {

bool readBinaryPropertyList(std::string_view bytes, Value& out, std::string& why);
bool readXmlPropertyList(std::string_view bytes, Value& out, std::string& why);

// A 128-bit two's-complement integer (high and low halves) as a Value: an integer when it fits,
// else the nearest real.
Value wideInteger(uint64_t high, uint64_t low);

}  // namespace velmo::platform
