// Writes the names of velmo_native's functions, in table order, as a JSON array: the built-in
// scripts' node tests give their stand-in for the runtime the same functions from it. Run by the
// build:
//   velmo_native_function_names <output .json file>

#include <cstdio>

#include "runtime/engine/VelmoNative.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmo_native_function_names <output .json file>\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "velmo_native_function_names: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "[\n");
    for (size_t i = 0; i < velmo::kVelmoNativeFunctionCount; ++i)
        std::fprintf(out, "    \"%s\"%s\n", velmo::kVelmoNativeFunctions[i].name,
                     i + 1 < velmo::kVelmoNativeFunctionCount ? "," : "");
    std::fprintf(out, "]\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
