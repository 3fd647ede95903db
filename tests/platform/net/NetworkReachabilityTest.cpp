#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "TestTempDir.h"
#include "platform/foundation/MainQueue.h"
#include "platform/net/NetworkReachability.h"

using namespace velmo::platform;

namespace {

constexpr const char* kHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

struct NetworkReachabilityTest : ::testing::Test {
    velmo::test::TempDir dir;
    std::vector<uint32_t> changes;

    void SetUp() override { MainQueue::discardAll(); }
    void TearDown() override {
        NetworkReachability& r = NetworkReachability::internet();
        r.setCallback(nullptr);
        r.injectFlags(std::nullopt);
        r.useRouteTables("", "");
        r.useLinkFolder("");
        MainQueue::discardAll();
    }
    // A link in the fake sysfs folder: its flags word, and a "wireless" folder for Wi-Fi.
    std::string link(const std::string& name, const char* flags, bool wireless = false) {
        std::filesystem::create_directories(dir / ("links/" + name + (wireless ? "/wireless" : "")));
        std::ofstream(dir / ("links/" + name + "/flags")) << flags << "\n";
        return dir / "links";
    }
    std::string table(const std::string& name, const std::string& rows) {
        std::string path = dir / name;
        std::ofstream(path) << kHeader << rows;
        return path;
    }
};

TEST_F(NetworkReachabilityTest, FlagsFromTheRoutingTable) {
    link("eth0", "0x1003");
    link("wlan0", "0x1003", true);
    link("wwan0", "0x1091");
    link("ppp0", "0x10d1");
    link("lo", "0x9");
    link("down0", "0x1002");
    const std::string links = link("eth1", "0x1003");
    struct Case {
        const char* rows;
        uint32_t flags;
    } cases[] = {
        {"eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
         "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         kReachabilityReachable},
        {"wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n", kReachabilityReachable},
        {"wwan0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", kReachabilityReachable | kReachabilityIsWWAN},
        {"ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", kReachabilityReachable | kReachabilityIsWWAN},
        {"lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", 0},         // loopback
        {"down0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", 0},      // link down
        {"gone0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", 0},      // no such link
        {"down0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
         "eth1\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         kReachabilityReachable},  // the next default route counts
        {"eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", 0},  // no default route
        {"eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", 0},  // default route down
        {"", 0},
        {"garbage line\n\n", 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        uint32_t flags = 0xFFFF;
        ASSERT_TRUE(NetworkReachability::flagsFromRouteTable(table("t" + std::to_string(i++), c.rows), links, flags)) << c.rows;
        EXPECT_EQ(flags, c.flags) << c.rows;
    }
    uint32_t flags = 0;
    EXPECT_FALSE(NetworkReachability::flagsFromRouteTable(dir / "missing", links, flags));
}

TEST_F(NetworkReachabilityTest, CallbackHearsChangesOnlyOnTheMainQueue) {
    NetworkReachability& r = NetworkReachability::internet();
    r.injectFlags(0u);
    uint32_t flags = 99;
    ASSERT_TRUE(r.getFlags(flags));
    EXPECT_EQ(flags, 0u);
    r.setCallback([this](uint32_t f) { changes.push_back(f); });
    r.injectFlags(0u);  // unchanged: nothing
    r.injectFlags(kReachabilityReachable);
    EXPECT_TRUE(changes.empty());
    MainQueue::drain();
    EXPECT_EQ(changes, (std::vector<uint32_t>{kReachabilityReachable}));
    r.injectFlags(kReachabilityReachable | kReachabilityIsWWAN);
    r.injectFlags(0u);
    MainQueue::drain();
    EXPECT_EQ(changes, (std::vector<uint32_t>{kReachabilityReachable, kReachabilityReachable | kReachabilityIsWWAN, 0u}));
}

TEST_F(NetworkReachabilityTest, RefreshReadsTheRoutingTableAgain) {
    NetworkReachability& r = NetworkReachability::internet();
    std::string path = table("route", "");
    r.useRouteTables(path, dir / "no-ipv6");
    r.useLinkFolder(link("eth0", "0x1003"));
    r.refresh();
    r.setCallback([this](uint32_t f) { changes.push_back(f); });
    std::ofstream(path) << kHeader << "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    r.refresh();
    r.refresh();
    MainQueue::drain();
    EXPECT_EQ(changes, (std::vector<uint32_t>{kReachabilityReachable}));
    r.useRouteTables(dir / "gone", dir / "gone6");
    uint32_t flags = 0;
    EXPECT_FALSE(r.getFlags(flags));
}

// An IPv6 default route: "::/0", up, not the kernel's "unreachable" one (on lo, reject flag).
std::string ipv6Row(const char* prefix, const char* routeFlags, const char* iface) {
    return std::string("00000000000000000000000000000000 ") + prefix +
           " 00000000000000000000000000000000 00 fe800000000000000000000000000001 00000400 00000001 00000000 " +
           routeFlags + " " + iface + "\n";
}

TEST_F(NetworkReachabilityTest, FlagsFromTheIpv6RoutingTable) {
    link("eth0", "0x1003");
    link("wwan0", "0x1091");
    link("lo", "0x9");
    const std::string links = link("down0", "0x1002");
    struct Case {
        std::string rows;
        uint32_t flags;
    } cases[] = {
        {ipv6Row("00", "00000003", "eth0"), kReachabilityReachable},
        {ipv6Row("00", "00000003", "wwan0"), kReachabilityReachable | kReachabilityIsWWAN},
        {ipv6Row("00", "00200200", "lo"), 0},      // the unreachable route
        {ipv6Row("00", "00000201", "eth0"), 0},    // a reject route
        {ipv6Row("00", "00000002", "eth0"), 0},    // not up
        {ipv6Row("40", "00000001", "eth0"), 0},    // a prefix, no default route
        {ipv6Row("00", "00000003", "down0"), 0},   // link down
        {"fd000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "00000000000000000000000000000000 00000100 00000001 00000000 00000001 eth0\n", 0},  // not ::
        {ipv6Row("00", "00000003", "down0") + ipv6Row("00", "00000003", "eth0"), kReachabilityReachable},
        {"", 0},
        {"garbage\n", 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string path = dir / ("v6-" + std::to_string(i++));
        std::ofstream(path) << c.rows;
        uint32_t flags = 0xFFFF;
        ASSERT_TRUE(NetworkReachability::flagsFromIpv6RouteTable(path, links, flags)) << c.rows;
        EXPECT_EQ(flags, c.flags) << c.rows;
    }
}

// The internet is reachable through either family: a network that offers only IPv6 starts the
// game as one with IPv4 does, and a machine without one family's table reads the other's.
TEST_F(NetworkReachabilityTest, EitherFamilysDefaultRouteMakesTheInternetReachable) {
    NetworkReachability& r = NetworkReachability::internet();
    const std::string links = link("eth0", "0x1003");
    link("wwan0", "0x1091");
    r.useLinkFolder(links);
    const std::string noIpv4 = table("v4-none", "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");
    const std::string ipv4 = table("v4", "wwan0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
    const std::string ipv6 = dir / "v6";
    std::ofstream(ipv6) << ipv6Row("00", "00000003", "eth0");
    const std::string noIpv6 = dir / "v6-none";
    std::ofstream(noIpv6) << ipv6Row("00", "00200200", "lo");
    struct Case {
        std::string ipv4;
        std::string ipv6;
        uint32_t flags;
    } cases[] = {
        {noIpv4, ipv6, kReachabilityReachable},
        {dir / "missing", ipv6, kReachabilityReachable},
        {ipv4, ipv6, kReachabilityReachable | kReachabilityIsWWAN},  // IPv4's link first
        {ipv4, dir / "missing", kReachabilityReachable | kReachabilityIsWWAN},
        {noIpv4, noIpv6, 0},
    };
    for (const Case& c : cases) {
        r.useRouteTables(c.ipv4, c.ipv6);
        uint32_t flags = 0xFFFF;
        ASSERT_TRUE(r.getFlags(flags)) << c.ipv4 << " " << c.ipv6;
        EXPECT_EQ(flags, c.flags) << c.ipv4 << " " << c.ipv6;
    }
}

}  // namespace
