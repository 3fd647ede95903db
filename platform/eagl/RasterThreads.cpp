/*
 * Works out the llvmpipe worker count. It takes the affinity mask's CPU count and cuts it to the
 * tightest cgroup v2 quota found on the walk from the process's group up to the root. The result
 * is clamped to 1..kMaxRasterThreads and written to LP_NUM_THREADS, unless a value is already
 * there.
 */
#include "platform/eagl/RasterThreads.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace velmo::platform {

namespace {

// Decimal digits, the whole text.
bool parseCount(std::string_view text, uint64_t& out) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars takes no sign or blank, and the end check refuses trailing text, so "100x" fails.
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The process's cgroup (v2) folder under /sys/fs/cgroup, from the "0::<path>" line; empty when
// the process is in none.
std::string cgroupFolder() {
    std::ifstream file("/proc/self/cgroup");
    for (std::string line; std::getline(file, line);)
        if (line.rfind("0::", 0) == 0)
            return "/sys/fs/cgroup" + line.substr(3);
    return {};
}

int quotaCores() {
    // The quota of the process's own group or of any group above it that sets one.
    int cores = 0;
    // 14 is the length of "/sys/fs/cgroup", so an empty folder (no "0::" line) skips the walk;
    // each pass cuts off the last path part until the root has been read.
    for (std::string folder = cgroupFolder(); folder.size() >= 14;) {
        std::ifstream file(folder + "/cpu.max");
        std::stringstream text;
        text << file.rdbuf();
        int here = coresOfCpuMax(text.str());
        // Nested groups may each set a quota; the smallest one binds, and 0 (no quota, or no
        // readable file) is passed over.
        if (here > 0)
            cores = cores > 0 ? std::min(cores, here) : here;
        if (folder == "/sys/fs/cgroup")
            break;
        folder.resize(folder.rfind('/'));
    }
    return cores;
}

}  // namespace

int coresOfCpuMax(std::string_view text) {
    size_t blank = text.find(' ');
    if (blank == std::string_view::npos)
        return 0;
    std::string_view quota = text.substr(0, blank), period = text.substr(blank + 1);
    while (!period.empty() && (period.back() == '\n' || period.back() == ' '))
        period.remove_suffix(1);
    uint64_t q = 0, p = 0;
    if (!parseCount(quota, q) || !parseCount(period, p) || q == 0 || p == 0)
        return 0;
    // Rounded up: "150000 100000" gives 2 cores; "max 100000" fails the parse and gives 0.
    uint64_t cores = (q + p - 1) / p;
    return int(std::min<uint64_t>(cores, 4096));
}

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts 1 when the mask cannot be read.
    int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    int quota = quotaCores();
    if (quota > 0)
        cores = std::min(cores, quota);
    return std::max(cores, 1);
}

int rasterThreadsForCores(int cores) {
    return std::clamp(cores, 1, kMaxRasterThreads);
}

int chooseRasterThreads(int wanted) {
    // A value already set, even by the user, is kept and reported as -1.
    if (getenv("LP_NUM_THREADS"))
        return -1;
    int count = wanted < 0 ? rasterThreadsForCores(usableCores()) : wanted;
    count = std::min(count, kMaxRasterThreads);
    setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 1);
    return count;
}

}  // namespace velmo::platform
