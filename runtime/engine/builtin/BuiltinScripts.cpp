/*
 * Inflates the pack of built-in scripts into one buffer owned by the object and hands out pointers
 * into it. inflate runs inflateWhole to decompress the whole stream, then tableMatches to check
 * every table entry against the text, and keeps the buffer and the pack pointer only when both
 * pass. text and length read offsets from that kept pack, so they answer null and 0 until a call
 * succeeds.
 */
#include "runtime/engine/builtin/BuiltinScripts.h"

#include <zlib.h>

#include <cstdlib>

#include "runtime/core/Logger.h"

namespace velmo {

namespace {

// One call of inflate over the whole stream into a block of exactly the stored size (plus a spare
// byte so the text is NUL-terminated like every ByteBuffer). Anything but a complete stream that
// fills the block exactly is a failure.
bool inflateWhole(const BuiltinScriptPack& pack, ByteBuffer& out) {
    // The size is widened to size_t before the spare byte is added, so a stored size at the top of
    // the uint32_t range cannot wrap to a tiny block.
    uint8_t* block = static_cast<uint8_t*>(malloc(size_t(pack.inflatedSize) + 1));
    if (!block) {
        VELMO_LOGE("Built-in scripts: no memory for %u bytes", pack.inflatedSize);
        return false;
    }
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(pack.stream);
    stream.avail_in = pack.streamSize;
    stream.next_out = block;
    stream.avail_out = pack.inflatedSize;
    int result = inflateInit(&stream);
    if (result == Z_OK) {
        result = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
    }
    // If inflateInit failed, result still holds its code and fails here. total_in must also equal
    // streamSize, so bytes left over after the end of the stream count as damage just as a short
    // output does.
    if (result != Z_STREAM_END || stream.total_out != pack.inflatedSize ||
        stream.total_in != pack.streamSize) {
        VELMO_LOGE("Built-in scripts: the stream is damaged (zlib %d, %lu of %u bytes)", result,
                   static_cast<unsigned long>(stream.total_out), pack.inflatedSize);
        free(block);
        return false;
    }
    block[pack.inflatedSize] = 0;
    out.fastSet(block, pack.inflatedSize);
    return true;
}

bool tableMatches(const BuiltinScriptPack& pack, const ByteBuffer& text) {
    for (const BuiltinScriptEntry& entry : pack.scripts) {
        uint64_t end = uint64_t(entry.offset) + entry.length;
        // The byte just past each script must exist and be the NUL. For example, a script at
        // offset 0 with length 10 needs byte 10 to be 0, so a text of 10 bytes or fewer fails.
        if (end >= text.size() || text.data()[end] != 0) {
            VELMO_LOGE("Built-in scripts: %s does not end where the table says", entry.fileName);
            return false;
        }
    }
    return true;
}

}  // namespace

bool BuiltinScripts::inflate(const BuiltinScriptPack& source) {
    // The object is emptied before anything is tried, so a failed call leaves it holding nothing
    // even after an earlier success.
    inflated.clear();
    pack = nullptr;
    ByteBuffer text;
    if (!inflateWhole(source, text) || !tableMatches(source, text))
        return false;
    inflated = std::move(text);
    pack = &source;
    return true;
}

const char* BuiltinScripts::text(BuiltinScriptId id) const {
    if (!pack)
        return nullptr;
    // The pointer leads into inflated, so it stays valid only until the next inflate replaces that
    // buffer.
    return inflated.c_str() + pack->scripts[size_t(id)].offset;
}

uint32_t BuiltinScripts::length(BuiltinScriptId id) const {
    return pack ? pack->scripts[size_t(id)].length : 0;
}

const char* BuiltinScripts::sourceName(BuiltinScriptId id) {
    return kBuiltinScriptPack.scripts[size_t(id)].sourceName;
}

}  // namespace velmo
