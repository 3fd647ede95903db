#pragma once
// Stands for SystemConfiguration's network reachability (SCNetworkReachability) as the runtime
// uses it: one reachability of the internet (the IPv4 zero address), its flags, and one callback
// for changes of the flags, called on the main thread.
//
// The flags come from a source: by default the kernel's IPv4 and IPv6 routing tables, where a
// default route of either family that is up, on a link that is up and is no loopback, means the
// internet is reachable, as the zero address is on a network that offers only IPv6 (through a
// mobile link when its interface is a WWAN one, "wwan*" or "ppp*"; Wi-Fi and Ethernet links give
// plain reachability), and no such route means it is not. The links' state comes from sysfs
// (/sys/class/net/<name>/flags). A host or a test may inject flags instead; the headless host
// does so from its input script.
//
// The kernel announces link and route changes of both families on an rtnetlink socket; the
// hosts' loops call takeSystemChanges() every iteration, which reads what arrived without
// blocking and reads the source again when anything did. Where the socket cannot be opened,
// refresh() once a second is the fallback. A change of the flags queues the callback on the main
// queue. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velmo::platform {

// The flag bits, with SystemConfiguration's values.
enum ReachabilityFlag : uint32_t {
    kReachabilityTransientConnection = 1u << 0,
    kReachabilityReachable = 1u << 1,
    kReachabilityConnectionRequired = 1u << 2,
    kReachabilityConnectionOnTraffic = 1u << 3,
    kReachabilityInterventionRequired = 1u << 4,
    kReachabilityConnectionOnDemand = 1u << 5,
    kReachabilityIsLocalAddress = 1u << 16,
    kReachabilityIsDirect = 1u << 17,
    kReachabilityIsWWAN = 1u << 18,
};

class NetworkReachability {
public:
    using Callback = std::function<void(uint32_t flags)>;

    // The reachability of the internet; one for the process.
    static NetworkReachability& internet();

    // The current flags; false when the source cannot be read.
    bool getFlags(uint32_t& flags);
    // Replaces the change callback (an empty one removes it). A callback set while the flags are
    // known is called only at their next change.
    void setCallback(Callback callback);
    // Reads the source again; when the flags differ from the last ones read, the callback is
    // queued on the main queue with the new flags.
    void refresh();

    // Reads the kernel's announcements of link and route changes that are waiting, without
    // blocking, and refreshes when there were any. Opens the socket on the first call. False
    // when there is no socket to read (the caller polls with refresh() instead).
    bool takeSystemChanges();
    // The announcement socket's descriptor (for a host that waits on it), or -1.
    int changeSocket();

    // Uses these flags instead of the system's, as if they had just been read (a change queues
    // the callback); nullopt goes back to the system's (read at the next refresh). Tests and hosts.
    void injectFlags(std::optional<uint32_t> flags);
    // Reads the routing tables from other files (tests); empty goes back to /proc/net/route and
    // /proc/net/ipv6_route.
    void useRouteTables(const std::string& ipv4, const std::string& ipv6);
    // Reads the links' state from another folder laid out as /sys/class/net (tests); empty goes
    // back to that one.
    void useLinkFolder(const std::string& path);

    // The flags a routing table in the form of /proc/net/route gives, with the links' state read
    // from linkFolder (as /sys/class/net); false when the table cannot be read.
    static bool flagsFromRouteTable(const std::string& path, const std::string& linkFolder, uint32_t& flags);
    // The same for an IPv6 routing table in the form of /proc/net/ipv6_route.
    static bool flagsFromIpv6RouteTable(const std::string& path, const std::string& linkFolder, uint32_t& flags);
    // The flags of a default route through this link: 0 when the link is down, unknown or a
    // loopback.
    static uint32_t flagsOfLink(const std::string& linkFolder, const std::string& name);

private:
    NetworkReachability() = default;
    bool readSource(uint32_t& flags);
    void update(bool readable, uint32_t flags);

    Callback callback;
    std::optional<uint32_t> injected;
    std::string routeTable;
    std::string ipv6RouteTable;
    std::string linkFolder;
    bool known = false;
    uint32_t last = 0;
    int socket = -1;
    bool socketTried = false;
};

}  // namespace velmo::platform
