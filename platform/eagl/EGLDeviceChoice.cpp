/*
 * Tries the devices in two passes, first those whose software flag equals softwareFirst and then
 * the rest, each pass in listed order, and answers the first that opens.
 */
#include "platform/eagl/EGLDeviceChoice.h"

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

int openFirstUsableDevice(const std::vector<bool>& software, bool softwareFirst,
                          const std::function<bool(size_t)>& open) {
    std::vector<size_t> order;
    // With software {true,false,false} and softwareFirst false the order is 1, 2, 0.
    for (bool softwarePass : {softwareFirst, !softwareFirst})
        for (size_t i = 0; i < software.size(); ++i)
            if (software[i] == softwarePass)
                order.push_back(i);
    for (size_t k = 0; k < order.size(); ++k) {
        if (open(order[k]))
            return int(order[k]);
        if (k + 1 < order.size())
            systemLog("EAGL: EGL device %zu (%s) could not be set up; trying device %zu", order[k],
                      software[order[k]] ? "software" : "GPU", order[k + 1]);
    }
    return -1;
}

}  // namespace velmo::platform
