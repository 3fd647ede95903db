#pragma once
// A script world with velmo_native.fs over a work folder of its own (inside a parent folder the
// hostile-path tests watch), a native context with the task pool's four workers (and, when asked,
// the network manager), and script helpers that record every answer in the array `log`:
//   cb(tag)   a callback object logging "tag:ok <args>" or "tag:err <value>"; arguments appear as
//             JSON, an ArrayBuffer as "AB<byteLength>"
//   tcb(tag)  the same with "onHeader" ("tag:header <status>"), "onProgress" (kept in
//             progress[tag]) and "onAbort" ("tag:abort")

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "MainThreadDrain.h"
#include "TestTempDir.h"
#include "runtime/context/AsyncTaskSystem.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/PendingTaskCount.h"
#include "runtime/core/TaskPool.h"
#include "runtime/fs/FileSystemService.h"
#include "runtime/net/Network.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ScriptTestContext.h"

namespace velmo::test {

class FsTestNativeContext final : public NativeContext {
public:
    explicit FsTestNativeContext(bool withNetwork) {
        running = true;
        asyncTaskSystem = std::make_unique<AsyncTaskSystem>(this);
        asyncTaskSystem->init();
        if (withNetwork) {
            network = std::make_unique<Network>(0, this);
            network->init();
        }
    }
    ~FsTestNativeContext() override {
        if (network)
            network->stop();
        network.reset();
        asyncTaskSystem.reset();
    }
    Network& net() { return static_cast<Network&>(*network); }
};

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// everyCall(p, async): the path through every function of fs, in every position that takes a
// path; the answers go to the log. Calls that take no flag are asynchronous anyway.
inline constexpr char kEveryCallScript[] = R"(
    function everyCall(p, async) {
        fs.access(p, cb('access'), async);
        fs.appendFileString(p, 'x', cb('append'), async);
        fs.appendFileBin(p, new Uint8Array([1]), cb('appendBin'), async);
        fs.writeFileString(p, 'x', cb('write'), async);
        fs.writeFileBin(p, new Uint8Array([1]), cb('writeBin'), async);
        fs.readFile(p, cb('read'), 0, async);
        fs.readFile(p, cb('readBin'), 1, async);
        fs.renameFile(p, 'user://user/renamed', cb('renameFrom'), async);
        fs.renameFile('user://user/victim', p, cb('renameTo'), async);
        fs.saveFile(p, '', cb('saveFrom'), async);
        fs.saveFile('user://tmp/victim', p, cb('saveTo'), async);
        fs.statFile(p, false, cb('stat'), async);
        fs.statFile(p, true, cb('statList'), async);
        fs.unlink(p, cb('unlink'), async);
        fs.mkdir(p, false, cb('mkdir'), async);
        fs.mkdir(p, true, cb('mkdirAll'), async);
        fs.readDir(p, cb('readDir'), async);
        fs.rmdir(p, false, cb('rmdir'), async);
        fs.rmdir(p, true, cb('rmdirAll'), async);
        fs.removeSavedFile(p, cb('removeSaved'));
        fs.unzipFile(p, 'user://user/z', cb('unzipFrom'));
        fs.unzipFile('user://user/unsafe.zip', p, cb('unzipTo'));
        fs.copyFile(p, 'user://user/copied', cb('copyFrom'), async);
        fs.copyFile('user://user/victim', p, cb('copyTo'), async);
        fs.downloadFile('http://127.0.0.1:9/x.png', p, '', tcb('download'));
        fs.uploadFile('http://127.0.0.1:9/u', p, 'f', '', '', tcb('upload'));
        fs.loadFileWithSrc(p, cb('load'), true);
        fs.loadFileWithSrc(p, cb('loadAsIs'), false);
        fs.toDiskPath(p);
    }
)";

// A script string literal of any bytes (NUL included).
inline std::string jsLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'')
            out += '\\';
        if (c == '\0')
            out += "\\u0000";
        else
            out += c;
    }
    return out + "'";
}

class FsTest : public ScriptTest {
protected:
    virtual bool withNetwork() const { return false; }
    virtual bool withRoots() const { return true; }

    void SetUp() override {
        ScriptTest::SetUp();
        work = parent / "work";
        std::filesystem::create_directories(work);
        FileUtils::shared().setWorkDirectory(work.string());
        if (withRoots())
            FileSystemService::initRoots();
        context = std::make_unique<FsTestNativeContext>(withNetwork());
        JSObjectRef native = JSObjectMake(ctx, nullptr, nullptr);
        ScriptObject{ctx, JSContextGetGlobalObject(ctx)}.setProperty("velmo_native", native);
        registerFsObject(ctx, native);
        eval(R"(
            var log = [];
            var progress = {};
            var fs = velmo_native.fs;
            function show(v) {
                if (v instanceof ArrayBuffer) return 'AB' + v.byteLength;
                return JSON.stringify(v);
            }
            function cb(tag) {
                return {
                    onSuccess: function () {
                        log.push(tag + ':ok' + Array.prototype.map.call(arguments, function (a) { return ' ' + show(a); }).join(''));
                    },
                    onError: function (e) { log.push(tag + ':err ' + show(e)); },
                };
            }
            function tcb(tag) {
                var o = cb(tag);
                o.onHeader = function (h, s) { log.push(tag + ':header ' + s); };
                o.onProgress = function (a, b) { progress[tag] = [a, b]; };
                o.onAbort = function () { log.push(tag + ':abort'); };
                return o;
            }
        )");
        eval(kEveryCallScript);
    }
    void TearDown() override {
        context.reset();
        FileUtils::shared().archives().closeAll();
        FileUtils::shared().reset();
        ScriptTest::TearDown();
    }

    std::filesystem::path user(const std::string& relative = "") const { return work / "user" / relative; }
    std::string logLength() { return evalString("String(log.length)"); }
    std::string takeLog() { return evalString("log.splice(0, log.length).join('\\n')"); }
    // Runs the main-thread list until the log holds `count` answers; the log, emptied.
    std::string waitForLog(size_t count = 1) {
        bool done = drainMainThreadUntil([&] { return std::stoul(logLength()) >= count; });
        EXPECT_TRUE(done) << "still waiting; log so far: " << evalString("log.join(' | ')");
        return takeLog();
    }

    // Runs the main-thread list until every file task and transfer has answered.
    void waitForAllTasks() {
        EXPECT_TRUE(drainMainThreadUntil([] { return pendingTaskCount() == 0; }));
    }

    TempDir parent;
    std::filesystem::path top{parent.path()};  // the watched folder that holds the work folder
    std::filesystem::path work;
    std::unique_ptr<FsTestNativeContext> context;
};

}  // namespace velmo::test
