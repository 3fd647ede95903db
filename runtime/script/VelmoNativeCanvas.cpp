// The canvas group of the native API: canvas elements and their drawing contexts, image encoding
// (data URLs, the photo album) and fonts. Not wired yet: until the canvas element, the 2D and
// WebGL contexts, image encoding and the font cache join, createCanvas gives null, getContext
// undefined, the string results are empty, the line height is 0 and saveToFile does nothing.

#include "runtime/script/VelmoNative.h"

namespace velmo {

CoreObject* VelmoNative::createCanvas(bool) { return nullptr; }
ScriptValue VelmoNative::getContext(JSValueRef, int32_t, int32_t) { return ScriptValue::undefined(); }
std::string VelmoNative::toDataUrl(const void*, size_t, int32_t, int32_t) { return std::string(); }
void VelmoNative::saveToFile(const std::string&, const std::string&) {}
std::string VelmoNative::gameLoadFont(const std::string&) { return std::string(); }
float VelmoNative::getTextHeight(const std::string&, const std::string&, float, bool, bool) { return 0; }

}  // namespace velmo
