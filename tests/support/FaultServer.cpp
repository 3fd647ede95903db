/*
 * Starts the Python fault server as a child process and queries it over loopback. The constructor
 * builds the argument list and, with TLS, first has openssl write a self-signed certificate into
 * the object's temporary folder. It then spawns python3 with its standard input and output on
 * pipes and waits up to kStartMillis for a "ready <port> <tlsPort>" line; the port that line sets
 * is what ok() checks. Queries use rawHttpRequest, a one-shot HTTP/1.1 exchange that returns only
 * the body. The destructor closes the server's input, sends SIGTERM and reaps the child.
 */
#include "FaultServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../ProgramRun.h"
#include "platform/security/Digest.h"

extern char** environ;

namespace velmo::test {

namespace {

// python3 starts and binds well within this; a slow CI machine gets room.
constexpr int kStartMillis = 30000;

// Polls before every byte with the full timeout, so the limit applies per byte, not per line. A
// timeout, read error or end of file gives "", and a complete line comes back without its newline.
std::string readLine(int fd, int timeoutMillis) {
    std::string line;
    char c = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMillis) <= 0)
            return std::string();
        if (read(fd, &c, 1) != 1)
            return std::string();
        if (c == '\n')
            return line;
        line += c;
    }
}

}  // namespace

std::string sha256Hex(const std::string& bytes) { return platform::Sha256::hex(bytes); }

std::string rawHttpRequest(int port, const std::string& method, const std::string& pathAndQuery,
                           const std::string& body) {
    // SOCK_CLOEXEC keeps the socket out of any program spawned while it is open.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // Connection: close makes the server end the stream after its reply, which is what ends
        // the read loop below.
        std::string request = method + " " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        // A GET goes out without Content-Length; rawHttpGet always passes an empty body.
        if (method != "GET")
            request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        request += "\r\n" + body;
        // A short or failed write skips the read, leaving the response empty, so the result is "".
        if (write(fd, request.data(), request.size()) == ssize_t(request.size())) {
            char buffer[65536];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0)
                response.append(buffer, size_t(n));
        }
    }
    close(fd);
    // The body follows the first blank line: "HTTP/1.0 200 OK\r\nX: y\r\n\r\n42" gives "42". A
    // reply with no blank line, or no reply at all, gives "".
    size_t split = response.find("\r\n\r\n");
    return split == std::string::npos ? std::string() : response.substr(split + 4);
}

std::string rawHttpGet(int port, const std::string& pathAndQuery) { return rawHttpRequest(port, "GET", pathAndQuery); }

FaultServer::FaultServer(bool withTls, const std::string& staticFolder) {
    const char* source = getenv("VELMO_SOURCE_DIR");
    // VELMO_SOURCE_DIR, when set, takes the place of the compiled-in source root.
    std::string script = std::string(source ? source : VELMO_SOURCE_ROOT) + "/tests/support/http_fault_server.py";
    std::vector<std::string> args = {"python3", script};
    if (!staticFolder.empty())
        args.insert(args.end(), {"--static", staticFolder});
    if (withTls) {
        std::string cert = certificateDir / "cert.pem";
        std::string key = certificateDir / "key.pem";
        // openssl draws its key-search progress on standard error: kept off the test log.
        std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                              "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert +
                              "' 2>/dev/null";
        int made = runProgram({"sh", "-c", command});
        if (made != 0) {
            // Returning here leaves port at 0, so ok() is false and error() gives this text.
            failure = "openssl could not make a certificate";
            return;
        }
        args.insert(args.end(), {"--cert", cert, "--key", key});
    }
    // The child reads input[0] as standard input and writes its standard output into output[1].
    // O_CLOEXEC closes the parent's ends in the child, while the dup2 copies on 0 and 1 stay open
    // across exec.
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::vector<char*> argv;
    // Each pointer points into an element of args, which outlives the spawn.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Dropping the parent's copy of the write end lets readLine see end of file if the child
    // exits, instead of waiting out the whole timeout.
    close(input[0]);
    close(output[1]);
    inputFd = input[1];
    if (spawned != 0) {
        pid = -1;
        failure = "python3 could not be started";
        close(output[0]);
        return;
    }
    std::string ready = readLine(output[0], kStartMillis);
    close(output[0]);
    // Both numbers are required: "ready 41234 41235" sets both ports, while an empty line from a
    // timeout fails with "" quoted in the message.
    if (sscanf(ready.c_str(), "ready %d %d", &port, &tlsPort) != 2 || port <= 0) {
        port = 0;
        failure = "the server did not report its port: \"" + ready + "\"";
    }
}

FaultServer::~FaultServer() {
    // Closing standard input lets the server end on its own; the blocking waitpid then reaps the
    // child so none outlives the test.
    if (inputFd >= 0)
        close(inputFd);
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

std::string FaultServer::url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port) + pathAndQuery;
}

std::string FaultServer::tlsUrl(const std::string& pathAndQuery) const {
    return "https://127.0.0.1:" + std::to_string(tlsPort) + pathAndQuery;
}

std::string FaultServer::get(const std::string& pathAndQuery) const { return rawHttpGet(port, pathAndQuery); }

// The body is parsed with atoi, so an unreachable server gives 0.
int FaultServer::hits(const std::string& path) const { return atoi(get("/hits?path=" + path).c_str()); }

int FaultServer::hitsWithPrefix(const std::string& prefix) const {
    return atoi(get("/hits?prefix=" + prefix).c_str());
}

}  // namespace velmo::test
