#include "platform/foundation/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace velmo::platform {

void randomBytes(void* out, size_t length) {
    auto* p = static_cast<uint8_t*>(out);
    while (length > 0) {
        ssize_t got = getrandom(p, length, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        p += got;
        length -= size_t(got);
    }
    if (length > 0) {
        // getrandom only fails before the kernel's pool is ready or on very old kernels.
        std::random_device device;
        for (size_t i = 0; i < length; ++i)
            p[i] = uint8_t(device());
    }
}

uint32_t randomUInt32() {
    uint32_t v;
    randomBytes(&v, sizeof v);
    return v;
}

}  // namespace velmo::platform
