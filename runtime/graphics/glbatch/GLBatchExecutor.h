#pragma once
// The glbatch executor: runs a stream of 32-bit little-endian words written by the browser
// script's batch mode on the WebGL and 2D contexts the stream selects, each command calling the
// same WebGLContext or Canvas2dContext operation the script bindings call.
//
// A command is an opcode word and its argument words. Opcodes 1 to 98 are WebGL commands,
// 3001 to 3042 2D commands and 4001 to 4005 context commands (4001 selects the context the
// following commands run on, by its id in the GLBatch). `glbatchCommands()` is the one table of
// opcodes, lengths and argument kinds; the writer's tables are generated from it.
//
// The stream comes from scripts, so nothing in it is trusted: the count is clamped to the
// buffer, each command must fit inside the words left before it runs (a string must find its
// NUL there), ids are looked up with their bounds checked, and a command for a context of the
// other kind (or with none selected) is skipped. A command that does not fit ends the flush with
// an ERROR line; an unknown opcode ends it with a DEBUG line.

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmo {

class GLBatch;
struct GLBatchRun;

// Where a command's arguments go.
enum class GLBatchTarget : uint8_t { WebGL, Canvas2d, Context };
// How a command's length is found: its fixed words; those and a NUL-ended string padded to a
// word boundary; drawImage's opcode and count words and then `count` more.
enum class GLBatchForm : uint8_t { Fixed, String, DrawImage };

// Which table of the browser script's writer (glbatch.js) holds a command: the WebGL and 2D
// methods it makes from their kinds, those it writes by hand, or none (4001, which the writer's
// context switch writes). The writer's tables are generated from this one at build time
// (GLBatchScriptTables.cpp).
enum class GLBatchScriptTable : uint8_t { None, WebGL, WebGLSpecial, Canvas2d, Canvas2dSpecial };

struct GLBatchCommand {
    uint32_t opcode;
    // The browser script's method that writes it.
    const char* name;
    GLBatchTarget target;
    GLBatchForm form;
    // Fixed words, the opcode included.
    uint8_t words;
    // The writer's argument kinds, one letter each (glbatch.js says what each means).
    const char* kinds;
    GLBatchScriptTable table;
    void (*run)(GLBatchRun& run, const uint32_t* args);
};

// Every assigned command, by opcode.
std::span<const GLBatchCommand> glbatchCommands();
// The command of an opcode, or null when it is unassigned or out of range.
const GLBatchCommand* findGLBatchCommand(uint32_t opcode);

// Runs `count` words (clamped to `bufferWords`) of `words`.
void glbatch(GLBatch& batch, const uint32_t* words, int32_t count, size_t bufferWords);

}  // namespace velmo
