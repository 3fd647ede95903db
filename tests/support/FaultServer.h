#pragma once
// The loopback fault-injection server (http_fault_server.py, see its routes) as a test uses it:
// started by the test on 127.0.0.1 with ephemeral ports, optionally with a TLS port whose
// self-signed certificate openssl makes at start, and stopped when the object goes. A few
// helpers ask the server itself (hit counters, sums, version bumps) over a plain socket, so the
// checks do not go through the code under test.

#include <sys/types.h>

#include <string>

#include "../TestTempDir.h"

namespace velmo::test {

class FaultServer {
public:
    // staticFolder: the folder served under /static/ (none when empty).
    explicit FaultServer(bool withTls = false, const std::string& staticFolder = std::string());
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // False when python3 (or, with TLS, openssl) could not start the server; `error` says why.
    bool ok() const { return port > 0; }
    const std::string& error() const { return failure; }

    // "http://127.0.0.1:<port>" + pathAndQuery (which starts with "/").
    std::string url(const std::string& pathAndQuery) const;
    std::string tlsUrl(const std::string& pathAndQuery) const;
    int httpPort() const { return port; }

    // The body of a GET the server answers (empty when it cannot be reached).
    std::string get(const std::string& pathAndQuery) const;
    int hits(const std::string& path) const;
    int hitsWithPrefix(const std::string& prefix) const;

private:
    pid_t pid = -1;
    int inputFd = -1;  // the server's standard input: closing it ends the server
    int port = 0;
    int tlsPort = 0;
    std::string failure;
    TempDir certificateDir;
};

// sha256 of bytes as 64 lower-case hex digits.
std::string sha256Hex(const std::string& bytes);

// An HTTP request over a plain socket to 127.0.0.1:port: the reply's body, or "" on any failure.
std::string rawHttpRequest(int port, const std::string& method, const std::string& pathAndQuery,
                           const std::string& body = std::string());
std::string rawHttpGet(int port, const std::string& pathAndQuery);

}  // namespace velmo::test
