#pragma once
// Which of the EGL's devices the process's display is opened on. As the surfaceless platform
// does, a GPU's render node comes first and Mesa's software device (always listed) after it, or
// the other way round when LIBGL_ALWAYS_SOFTWARE asks for software. A device that is listed but
// cannot be set up (a render node the process may not open, a driver that fails to initialise
// it) would leave the game with no picture at all, so the next one is tried: the other GPUs in
// their listed order, then the software device.

#include <cstddef>
#include <functional>
#include <vector>

namespace velmo::platform {

// `software[i]`: device i is a software device. `open(i)` sets device i up, or answers false
// having undone what it did. A log line names each device given up for the next. The index of the
// device that opened, or -1 when none did.
int openFirstUsableDevice(const std::vector<bool>& software, bool softwareFirst,
                          const std::function<bool(size_t)>& open);

}  // namespace velmo::platform
