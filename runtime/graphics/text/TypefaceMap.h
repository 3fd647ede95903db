#pragma once
// Windows typeface names that games written for desktop browsers give, mapped to the families
// that stand for them here (the bundle's font configuration then finds the Noto CJK families
// for these names). Applied to the typeface of every font key.

#include <string>

namespace velmo {

// The family standing for `name`; any other name comes back unchanged. ASCII names are compared
// with ASCII case ignored, Chinese names exactly (a trailing blank is no match).
std::string mapTypeface(const std::string& name);

}  // namespace velmo
