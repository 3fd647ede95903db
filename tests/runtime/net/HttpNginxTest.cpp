// The HTTP stack against a real server: an nginx of the test's own on loopback (a config in a
// temporary folder, an ephemeral port), serving a static folder. Its validators give a 304, a
// resume gets a 206, and the bodies equal what the curl tool downloads. Skips without nginx.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FaultServer.h"
#include "HttpTestSupport.h"
#include "ProgramRun.h"
#include "TestTempDir.h"
#include "runtime/core/FileHelpers.h"

using namespace velmo;
using velmo::test::fileContents;
using velmo::test::getRequest;
using velmo::test::runProgram;
using velmo::test::sha256Hex;
using velmo::test::TaskDriver;
using velmo::test::TaskLog;
using velmo::test::TempDir;

namespace {

std::string findProgram(const std::string& name) {
    for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/usr/local/sbin/", "/usr/local/bin/"}) {
        std::string path = dir + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// A port nobody listens on now (the kernel's choice; nginx takes it right after).
int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

extern "C" char** environ;

// nginx in the foreground as the test's child: it reports on standard error once its workers
// start (its socket is open by then), and a stop waits for it to end, so its logs are whole.
class NginxProcess {
public:
    bool start(const std::string& program, const std::string& prefix, const std::string& config) {
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<std::string> args = {program, "-p", prefix, "-c", config};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(err[1]);
        errors = err[0];
        if (spawned != 0) {
            pid = -1;
            return false;
        }
        std::string seen;
        char buffer[512];
        for (;;) {
            pollfd p{errors, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0)
                return false;
            ssize_t n = read(errors, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            seen.append(buffer, size_t(n));
            if (seen.find("start worker process") != std::string::npos)
                return true;
        }
    }
    // Graceful: requests finish, logs are written, then the process ends.
    void stop() {
        if (pid > 0) {
            kill(pid, SIGQUIT);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
        if (errors >= 0) {
            close(errors);
            errors = -1;
        }
    }
    ~NginxProcess() { stop(); }

private:
    pid_t pid = -1;
    int errors = -1;
};

// The file nginx serves: bytes that do not repeat, so a splice would show.
std::string assetBytes(size_t size) {
    std::string bytes;
    for (uint32_t i = 0; bytes.size() < size; ++i)
        bytes += sha256Hex(std::to_string(i)).substr(0, 16);
    return bytes.substr(0, size);
}

class HttpNginxTest : public ::testing::Test {
protected:
    void SetUp() override {
        nginx = findProgram("nginx");
        if (nginx.empty())
            GTEST_SKIP() << "nginx is not installed";
        chmod(dir.path().c_str(), 0755);  // the workers may run as another user
        createDirectories(dir / "www");
        createDirectories(dir / "tmp");
        writeFileBytes(dir / "www/asset.bin", asset.data(), asset.size());
        port = freePort();
        ASSERT_GT(port, 0);
        std::string root = dir.path();
        std::string config =
            std::string(geteuid() == 0 ? "user root root;\n" : "") + "daemon off;\nworker_processes 1;\n" +
            "pid " + root + "/nginx.pid;\nerror_log stderr notice;\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            "  access_log " + root + "/access.log;\n"
            // A first answer from /slow/ needs over two minutes, so a pause lands mid-body however
            // starved the machine; the resume's Range answer comes at full speed.
            "  map $http_range $slow_rate { \"\" 8k; default 0; }\n"
            "  client_body_temp_path " + root + "/tmp/body;\n  proxy_temp_path " + root + "/tmp/proxy;\n"
            "  fastcgi_temp_path " + root + "/tmp/fastcgi;\n  uwsgi_temp_path " + root + "/tmp/uwsgi;\n"
            "  scgi_temp_path " + root + "/tmp/scgi;\n"
            "  server {\n"
            "    listen 127.0.0.1:" + std::to_string(port) + ";\n"
            "    root " + root + "/www;\n"
            "    location /slow/ { alias " + root + "/www/; limit_rate $slow_rate; }\n"
            "  }\n}\n";
        writeFileBytes(dir / "nginx.conf", config.data(), config.size());
        ASSERT_TRUE(server.start(nginx, root, dir / "nginx.conf")) << "nginx did not start";
        ASSERT_TRUE(registry.init());
    }
    void TearDown() override {
        registry.cancelAll();
        server.stop();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    std::pair<int, HttpTask*> run(RequestInfo* info) {
        auto log = std::make_shared<TaskLog>();
        HttpTask* task = driver.start(info, log);
        return {driver.finish(task, log), task};
    }

    TempDir dir, work;
    std::string nginx;
    NginxProcess server;
    int port = 0;
    const std::string asset = assetBytes(1024 * 1024);
    HttpRequestRegistry registry;
    TaskDriver driver{registry, work.path()};
};

}  // namespace

TEST_F(HttpNginxTest, RealValidatorsRevalidateAndBodiesEqualTheCurlTools) {
    std::string curl = findProgram("curl");
    if (!curl.empty()) {
        ASSERT_EQ(runProgram({curl, "-s", "-o", dir / "cli.bin", url("/asset.bin")}), 0);
        EXPECT_EQ(fileContents(dir / "cli.bin"), asset);
    }
    auto [first, task] = run(getRequest(url("/asset.bin")));
    ASSERT_EQ(first, kResultCompleted);
    EXPECT_EQ(task->status, 200);
    EXPECT_EQ(sha256Hex(fileContents(task->path)), sha256Hex(asset));
    std::string path = task->path;
    HttpResponseHeader side;
    side.parseText(fileContents(HttpCache::sideFilePath(path)));
    ASSERT_FALSE(side.get("ETag").empty());
    ASSERT_FALSE(side.get("Last-Modified").empty());
    registry.remove(task);

    // The stored ETag (with Last-Modified) gives a 304; then Last-Modified alone does.
    auto [second, again] = run(getRequest(url("/asset.bin")));
    EXPECT_EQ(second, kResultCompleted);
    EXPECT_EQ(again->status, 304);
    registry.remove(again);
    side.set("ETag", std::nullopt);
    std::string text = side.toText();
    writeFileBytes(HttpCache::sideFilePath(path), text.data(), text.size());
    auto [third, byDate] = run(getRequest(url("/asset.bin")));
    EXPECT_EQ(third, kResultCompleted);
    EXPECT_EQ(byDate->status, 304);
    EXPECT_EQ(fileContents(path), asset);
    registry.remove(byDate);
}

TEST_F(HttpNginxTest, AResumeGetsTheRestAsPartialContent) {
    auto log = std::make_shared<TaskLog>();
    HttpTask* task = driver.start(getRequest(url("/slow/asset.bin")), log);
    ASSERT_TRUE(log->waitForProgress(4 * 1024));
    ASSERT_TRUE(driver.pauseAll(log)) << "the body ended before the pause";
    registry.resumeAll();
    ASSERT_EQ(driver.finish(task, log), kResultCompleted);
    EXPECT_EQ(sha256Hex(fileContents(task->path)), sha256Hex(asset));
    registry.remove(task);
    server.stop();
    std::string access = fileContents(dir / "access.log");
    EXPECT_NE(access.find("\"GET /slow/asset.bin HTTP/1.1\" 206 "), std::string::npos) << access;
}
