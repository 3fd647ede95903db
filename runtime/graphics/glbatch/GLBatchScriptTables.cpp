// Writes the browser script writer's command tables (imported by glbatch.js) from the executor's
// one table, so that the two ends of the stream cannot disagree. Run by the build:
//   glbatch_script_tables <output .js file>

#include <cstdio>

#include "runtime/graphics/glbatch/GLBatchExecutor.h"

namespace {

struct ScriptTable {
    velmo::GLBatchScriptTable table;
    const char* name;
    const char* comment;
};

constexpr ScriptTable kScriptTables[] = {
    {velmo::GLBatchScriptTable::WebGL, "WEBGL_COMMANDS",
     "The methods written as commands whose words follow their arguments one to one."},
    {velmo::GLBatchScriptTable::WebGLSpecial, "WEBGL_SPECIAL_COMMANDS",
     "Written by hand: one vector or matrix of an array, a new batch object, a string, an image."},
    {velmo::GLBatchScriptTable::Canvas2d, "CANVAS2D_COMMANDS",
     "The 2D methods written as commands whose words follow their arguments one to one."},
    {velmo::GLBatchScriptTable::Canvas2dSpecial, "CANVAS2D_SPECIAL_COMMANDS",
     "The 2D methods written by hand: strings, styles, images."},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glbatch_script_tables <output .js file>\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "glbatch_script_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Generated from the glbatch executor's command table (runtime/graphics/glbatch/\n"
                 "// GLBatchExecutor.cpp) by runtime/graphics/glbatch/GLBatchScriptTables.cpp; do not edit.\n"
                 "// Per method: its opcode and its argument kinds (glbatch.js says what each means).\n");
    for (const ScriptTable& table : kScriptTables) {
        std::fprintf(out, "\n// %s\nexport const %s = {\n", table.comment, table.name);
        for (const velmo::GLBatchCommand& c : velmo::glbatchCommands()) {
            if (c.table == table.table)
                std::fprintf(out, "    %s: [%u, '%s'],\n", c.name, unsigned(c.opcode), c.kinds);
        }
        std::fprintf(out, "};\n");
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
