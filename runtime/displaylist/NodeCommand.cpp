/*
 * Reads one NUL-ended command string in place. The view points into the buffer and is valid only
 * while the buffer is.
 */
#include "runtime/displaylist/NodeCommand.h"

#include <cstring>

namespace velmo {

bool readCommandString(const uint32_t* words, size_t available, std::string_view& text, uint32_t& wordsUsed) {
    const char* bytes = reinterpret_cast<const char*>(words);
    const void* nul = memchr(bytes, 0, available * 4);
    if (!nul)
        return false;
    size_t length = size_t(static_cast<const char*>(nul) - bytes);
    text = std::string_view(bytes, length);
    // The NUL always takes room: 4 bytes of text use 2 words, 3 bytes use 1.
    wordsUsed = commandStringWords(length);
    return true;
}

}  // namespace velmo
