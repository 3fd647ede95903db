// The network status as the kernel's routes change it, in a user and network namespace of the
// test's own (made with unshare, so nothing of the machine's network is touched): a link of our
// own gets a default route, loses it with the link, and gets it back; the rtnetlink socket brings
// each change, nothing polls. Skips where the machine refuses such namespaces.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "platform/foundation/MainQueue.h"
#include "platform/net/NetworkReachability.h"
#include "runtime/ios/NetworkStatusMonitor.h"

namespace velmo::test {
namespace {

using namespace platform;

constexpr const char* kInsideVariable = "VELMO_TEST_IN_NETWORK_NAMESPACE";
// The child's answer when the namespace lets it make no link or mount no sysfs.
constexpr int kRefused = 77;

std::string ipTool() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (access(path, X_OK) == 0)
            return path;
    return std::string();
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Inside the namespace: the steps and what the status callback heard.
void changeRoutesInside() {
    const std::string ip = ipTool();
    // sysfs shows the links of the namespace that mounted it.
    if (!run("mount -t sysfs sysfs /sys"))
        std::exit(kRefused);
    LogCapture quiet;  // the flag lines
    NetworkReachability& reachability = NetworkReachability::internet();
    ASSERT_TRUE(reachability.takeSystemChanges()) << "no rtnetlink socket";
    // A dummy link where the kernel has the module, else one end of a veth pair: either is up
    // and no loopback, and carries no traffic.
    if (!run(ip + " link add d0 type dummy") && !run(ip + " link add d0 type veth peer name d0peer"))
        std::exit(kRefused);
    ASSERT_TRUE(run(ip + " link set d0 up"));

    NetworkStateListener listener;
    std::vector<long> heard;
    NetworkStatusMonitor::setStatusChangeCallback([&](long status) { heard.push_back(status); });
    auto settle = [&] {
        reachability.takeSystemChanges();
        MainQueue::drain();
    };
    settle();
    EXPECT_EQ(NetworkStatusMonitor::currentStatus(), NotReachable);
    EXPECT_TRUE(heard.empty());

    ASSERT_TRUE(run(ip + " route add default dev d0"));
    settle();
    EXPECT_EQ(heard, (std::vector<long>{ReachableViaWiFi}));

    // The routes change, the status does not: nothing is called.
    ASSERT_TRUE(run(ip + " addr add 10.9.0.2/24 dev d0"));
    settle();
    EXPECT_EQ(heard.size(), 1u);

    // Down takes the default route with it; up alone does not bring it back.
    ASSERT_TRUE(run(ip + " link set d0 down"));
    settle();
    ASSERT_TRUE(run(ip + " link set d0 up"));
    settle();
    ASSERT_TRUE(run(ip + " route add default dev d0"));
    settle();
    EXPECT_EQ(heard, (std::vector<long>{ReachableViaWiFi, NotReachable, ReachableViaWiFi}));
    NetworkStatusMonitor::setStatusChangeCallback(nullptr);
}

TEST(NetworkStatusNamespaceTest, RouteChangesArriveFromTheKernel) {
    if (std::getenv(kInsideVariable)) {
        changeRoutesInside();
        return;
    }
    if (ipTool().empty())
        GTEST_SKIP() << "no ip tool (iproute2) to change links with";
    if (!run("unshare -rnm true"))
        GTEST_SKIP() << "this machine refuses user and network namespaces (unshare -rnm)";
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    // The test again, alone, in a namespace of its own.
    std::string command = std::string(kInsideVariable) + "=1 unshare -rnm '" + self +
                          "' --gtest_filter=NetworkStatusNamespaceTest.RouteChangesArriveFromTheKernel";
    int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kRefused)
        GTEST_SKIP() << "the namespace allows no link of our own or no sysfs mount";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the namespaced run failed (its output is above)";
}

}  // namespace
}  // namespace velmo::test
