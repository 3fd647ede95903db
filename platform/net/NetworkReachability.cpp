#include "platform/net/NetworkReachability.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

NetworkReachability& NetworkReachability::internet() {
    static NetworkReachability* reachability = new NetworkReachability();  // lives for the process
    static const bool registered = ProcessReset::add([] { reachability->injectFlags(std::nullopt); });
    (void)registered;
    return *reachability;
}

namespace {

constexpr const char* kSystemLinks = "/sys/class/net";

}  // namespace

uint32_t NetworkReachability::flagsOfLink(const std::string& folder, const std::string& name) {
    const std::string link = folder + "/" + name;
    FILE* f = fopen((link + "/flags").c_str(), "r");
    if (!f)
        return 0;
    unsigned long linkFlags = 0;
    bool read = fscanf(f, "%lx", &linkFlags) == 1;
    fclose(f);
    constexpr unsigned long kLinkUp = 0x1;        // IFF_UP
    constexpr unsigned long kLinkLoopback = 0x8;  // IFF_LOOPBACK
    if (!read || !(linkFlags & kLinkUp) || (linkFlags & kLinkLoopback))
        return 0;
    if (name.rfind("wwan", 0) == 0 || name.rfind("ppp", 0) == 0)
        return kReachabilityReachable | kReachabilityIsWWAN;
    return kReachabilityReachable;  // Wi-Fi (a "wireless" folder) and Ethernet alike
}

namespace {

// The flags of the first default route of a routing table that stands on a link that is up;
// `defaultRoute` reads one line and answers whether it is a default route that is up, and its
// link's name. False when the table cannot be read.
template <typename RowReader>
bool firstDefaultRouteFlags(const std::string& path, const std::string& folder, int headerLines,
                            RowReader defaultRoute, uint32_t& flags) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return false;
    char line[512];
    flags = 0;
    while (fgets(line, sizeof line, f)) {
        if (headerLines > 0) {
            --headerLines;
            continue;
        }
        char iface[64];
        if (!defaultRoute(line, iface))
            continue;
        // Another default route may stand on a link that is up.
        flags = NetworkReachability::flagsOfLink(folder.empty() ? kSystemLinks : folder, iface);
        if (flags != 0)
            break;
    }
    fclose(f);
    return true;
}

constexpr unsigned long kRouteUp = 0x1;        // RTF_UP
constexpr unsigned long kRouteReject = 0x200;  // RTF_REJECT: the "unreachable" route

}  // namespace

bool NetworkReachability::flagsFromRouteTable(const std::string& path, const std::string& folder, uint32_t& flags) {
    // "Iface Destination Gateway Flags ..." under one header line.
    return firstDefaultRouteFlags(path, folder, 1, [](const char* line, char* iface) {
        unsigned long destination = 1, gateway = 0, routeFlags = 0;
        return sscanf(line, "%63s %lx %lx %lx", iface, &destination, &gateway, &routeFlags) == 4 &&
               destination == 0 && (routeFlags & kRouteUp) && !(routeFlags & kRouteReject);
    }, flags);
}

bool NetworkReachability::flagsFromIpv6RouteTable(const std::string& path, const std::string& folder,
                                                  uint32_t& flags) {
    // "destination prefix-length source prefix-length next-hop metric refcount use flags iface",
    // the addresses in 32 hex digits, no header; the default route is ::/0.
    return firstDefaultRouteFlags(path, folder, 0, [](const char* line, char* iface) {
        char destination[33];
        unsigned prefix = 1;
        unsigned long routeFlags = 0;
        return sscanf(line, "%32s %x %*s %*x %*s %*x %*x %*x %lx %63s", destination, &prefix, &routeFlags, iface) == 4 &&
               prefix == 0 && strspn(destination, "0") == 32 && (routeFlags & kRouteUp) && !(routeFlags & kRouteReject);
    }, flags);
}

bool NetworkReachability::readSource(uint32_t& flags) {
    if (injected) {
        flags = *injected;
        return true;
    }
    // The internet is reachable through either family's default route (a network may offer only
    // IPv6); a machine without one of the families has no table for it.
    uint32_t ipv6 = 0;
    bool readIpv4 = flagsFromRouteTable(routeTable.empty() ? "/proc/net/route" : routeTable, linkFolder, flags);
    bool readIpv6 = flagsFromIpv6RouteTable(ipv6RouteTable.empty() ? "/proc/net/ipv6_route" : ipv6RouteTable,
                                            linkFolder, ipv6);
    if (!readIpv4 || flags == 0)
        flags = ipv6;
    return readIpv4 || readIpv6;
}

bool NetworkReachability::getFlags(uint32_t& flags) {
    if (!readSource(flags))
        return false;
    if (!known) {  // the first reading is the base that later changes are measured against
        known = true;
        last = flags;
    }
    return true;
}

void NetworkReachability::setCallback(Callback replacement) {
    callback = std::move(replacement);
}

void NetworkReachability::update(bool readable, uint32_t flags) {
    if (!readable) {
        systemLog("NetworkReachability: cannot read the routing tables");
        return;
    }
    bool changed = known && flags != last;
    known = true;
    last = flags;
    if (changed && callback) {
        Callback call = callback;
        MainQueue::post([call, flags] { call(flags); });
    }
}

void NetworkReachability::refresh() {
    uint32_t flags = 0;
    bool readable = readSource(flags);
    update(readable, flags);
}

void NetworkReachability::injectFlags(std::optional<uint32_t> flags) {
    injected = flags;
    if (flags)
        update(true, *flags);
}

int NetworkReachability::changeSocket() {
    if (socketTried)
        return socket;
    socketTried = true;
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        systemLog("NetworkReachability: no rtnetlink socket (%s); polling the routing table", strerror(errno));
        return -1;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        systemLog("NetworkReachability: cannot listen to rtnetlink (%s); polling the routing table", strerror(errno));
        ::close(fd);
        return -1;
    }
    socket = fd;
    return socket;
}

bool NetworkReachability::takeSystemChanges() {
    int fd = changeSocket();
    if (fd < 0)
        return false;
    // What the messages say does not matter: any of them may change the default route's link,
    // and the source is read whole anyway.
    bool any = false;
    char buffer[8192];
    for (;;) {
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // ENOBUFS: the kernel dropped announcements; reading the source again covers them.
        if (got < 0 && errno == ENOBUFS) {
            any = true;
            continue;
        }
        break;
    }
    if (any && !injected)
        refresh();
    return true;
}

void NetworkReachability::useRouteTables(const std::string& ipv4, const std::string& ipv6) {
    routeTable = ipv4;
    ipv6RouteTable = ipv6;
}

void NetworkReachability::useLinkFolder(const std::string& path) {
    linkFolder = path;
}

}  // namespace velmo::platform
