// Every file operation of the "fs" object as a script calls it: one table of calls and answers,
// run once synchronously (answered before the call returns) and once asynchronously (answered on
// a later tick), then what the answers cannot show in one line: stat records, listings, unzip.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "FsTestContext.h"
#include "ZipTestData.h"
#include "runtime/core/Options.h"

using namespace velmo;
using namespace velmo::test;

namespace {

class FileSystemTasksTest : public FsTest {
protected:
    // Mounts locator.zip so that "res/all.png" reads as a package entry, and lays out what the
    // table needs: file.txt holding "abc", a nonempty folder "full" for rmdir, two temporary files
    // for saveFile, one real zip and one file that is not a zip.
    void SetUp() override {
        FsTest::SetUp();
        ASSERT_TRUE(ZipTestData::get().ok());
        ASSERT_TRUE(FileUtils::shared().archives().openPlain(ZipTestData::get().path("locator.zip")));
        writeText(user("file.txt"), "abc");
        writeText(user("dir/f.txt"), "in dir");
        writeText(user("full/x"), "x");
        writeText(user("x.js"), "code");
        writeText(work / "tmp" / "t1.tmp", "one");
        writeText(work / "tmp" / "t2.tmp", "two");
        std::filesystem::copy_file(ZipTestData::get().path("dirs.zip"), user("dirs.zip"));
        std::filesystem::copy_file(ZipTestData::get().path("not-a-zip.zip"), user("bad.zip"));
    }

    // Each call runs with async set as given, except those that are always asynchronous.
    void runTable(bool async) {
        // This text replaces "@" in each row, so the async flag reaches the script as a boolean
        // literal.
        const std::string a = async ? "true" : "false";
        struct Row {
            std::string call;  // "%" stands for the callback, "@" for the async flag
            std::string answer;
        } rows[] = {
            {"fs.access('user://user/file.txt', %, @)", "ok"},
            {"fs.access('user://user/nope', %, @)", "err 1"},
            {"fs.access('user://user/dir', %, @)", "ok"},
            {"fs.access('file:///etc/passwd', %, @)", "err 1"},
            {"fs.appendFileString('user://user/nope', 'x', %, @)", "err 1"},
            {"fs.appendFileString('user://user/dir', 'x', %, @)", "err 5"},
            {"fs.appendFileString('user://user/file.txt', 'def', %, @)", "ok"},
            {"fs.appendFileString('res/all.png', 'x', %, @)", "err 6"},
            {"fs.readFile('user://user/file.txt', %, 0, @)", "ok \"abcdef\""},
            {"fs.writeFileString('user://user/nul.txt', 'a\\u0000b', %, @)", "ok"},
            {"fs.readFile('user://user/nul.txt', %, 0, @)", "ok \"a\\u0000b\""},
            {"fs.writeFileBin('user://user/bin', new Uint8Array([1, 2, 3]), %, @)", "ok"},
            {"fs.readFile('user://user/bin', %, 1, @)", "ok AB3"},
            {"fs.writeFileString('user://user/empty', '', %, @)", "ok"},
            {"fs.readFile('user://user/empty', %, 0, @)", "ok null"},
            {"fs.readFile('user://user/empty', %, 1, @)", "ok AB0"},
            {"fs.readFile('res/all.png', %, 0, @)", "ok \"package\""},
            {"fs.writeFileString('http://h/x', 'x', %, @)", "err 6"},
            {"fs.writeFileString('res/all.png', 'x', %, @)", "err 6"},
            {"fs.writeFileString('a/../../../../home/u/.profile', 'x', %, @)", "err 6"},
            {"fs.writeFileString('user://user/missing/x.txt', 'x', %, @)", "err 6"},
            {"fs.writeFileString('user://user/dir', 'x', %, @)", "err 6"},
            {"fs.mkdir('user://user/dir', false, %, @)", "err 7"},
            {"fs.mkdir('user://user/a/b', false, %, @)", "err 1"},
            {"fs.mkdir('user://user/a/b', true, %, @)", "ok"},
            {"fs.mkdir('user://cache/d', true, %, @)", "err 6"},
            {"fs.rmdir('user://user/full', false, %, @)", "err 4"},
            {"fs.rmdir('user://user/file.txt', false, %, @)", "err 1"},
            {"fs.rmdir('user://tmp/', true, %, @)", "err 6"},
            {"fs.rmdir('user://user/full', true, %, @)", "ok"},
            {"fs.readDir('user://user/file.txt', %, @)", "err 3"},
            {"fs.readDir('user://user/nope', %, @)", "err 1"},
            {"fs.readDir('user://cache/', %, @)", "err 6"},
            {"fs.readDir('user://user/a', %, @)", "ok \"[\\\"b\\\"]\""},
            {"fs.statFile('user://user/x.js', false, %, @)", "err 1"},
            {"fs.statFile('user://user/file.txt', true, %, @)", "err 1"},
            {"fs.statFile('user://user/nope', false, %, @)", "err 1"},
            {"fs.unlink('user://user/dir', %, @)", "err 8"},
            {"fs.unlink('res/all.png', %, @)", "err 6"},
            {"fs.unlink('user://user/nope', %, @)", "err 1"},
            {"fs.unlink('user://user/nul.txt', %, @)", "ok"},
            {"fs.saveFile('user://tmp/t1.tmp', '', %, @)", "ok \"user://cache/t1.tmp\""},
            {"fs.saveFile('user://tmp/t2.tmp', 'user://user/kept.tmp', %, @)", "ok \"user://user/kept.tmp\""},
            {"fs.saveFile('user://tmp/nope', '', %, @)", "err 2"},
            {"fs.saveFile('user://user/file.txt', '', %, @)", "err 6"},
            {"fs.removeSavedFile('user://user/file.txt', %)", "err 2"},
            {"fs.removeSavedFile('user://cache/t1.tmp', %)", "ok"},
            {"fs.getSavedFileList(%)", "ok \"[]\""},
            {"fs.copyFile('user://user/file.txt', 'user://user/nodir/x', %, @)", "err 1"},
            {"fs.copyFile('user://user/file.txt', 'user://cache/x', %, @)", "err 6"},
            {"fs.copyFile('user://user/nope', 'user://user/x', %, @)", "err 1"},
            {"fs.copyFile('res/all.png', 'user://user/copy.png', %, @)", "ok"},
            {"fs.renameFile('user://user/nope', 'user://user/z', %, @)", "err 1"},
            {"fs.renameFile('user://user/copy.png', 'user://cache/z', %, @)", "err 6"},
            {"fs.renameFile('res/all.png', 'user://user/z', %, @)", "err 6"},
            {"fs.renameFile('user://user/copy.png', 'user://user/moved.png', %, @)", "ok"},
            {"fs.unzipFile('user://user/dirs.zip', 'user://user/nodir', %)", "err 1"},
            {"fs.unzipFile('user://user/dirs.zip', 'user://cache/', %)", "err 6"},
            {"fs.unzipFile('user://user/nope.zip', 'user://user/', %)", "err 1"},
            {"fs.unzipFile('user://user/bad.zip', 'user://user/', %)", "err 1"},
            {"fs.unzipFile('user://user/dirs.zip', 'user://user/a', %)", "ok"},
        };
        int n = 0;
        for (const Row& row : rows) {
            std::string call = row.call;
            // Each row gets its own tag, so an answer that arrives late from an earlier row shows
            // up as a wrong tag instead of passing.
            std::string tag = "r" + std::to_string(n++);
            // Only the first "%" is replaced; every row holds exactly one.
            call.replace(call.find('%'), 1, "cb('" + tag + "')");
            size_t at = call.find('@');
            // The rows without "@" (removeSavedFile, getSavedFileList and unzipFile) take no async
            // flag. They must still be answered after the call returns, so they get the same check
            // as asynchronous rows.
            bool alwaysAsync = at == std::string::npos;
            if (!alwaysAsync)
                call.replace(at, 1, a);
            eval(call);
            // The log length is read right after eval returns. An asynchronous call must not have
            // logged yet, and a synchronous call must have logged exactly one answer.
            if (async || alwaysAsync)
                EXPECT_EQ(logLength(), "0") << "answered inside the call: " << row.call;
            else
                EXPECT_EQ(logLength(), "1") << "not answered inside the call: " << row.call;
            EXPECT_EQ(waitForLog(), tag + ":" + row.answer) << row.call;
        }
        // These files show that the earlier rows took effect. The final unzip wrote into "a", the
        // rename moved the copied package entry, saveFile with a target moved t2.tmp's content to
        // kept.tmp, and the recursive rmdir removed "full".
        EXPECT_EQ(readText(user("a/assets/a.txt")), "inside a folder");
        EXPECT_EQ(readText(user("moved.png")), "package");
        EXPECT_EQ(readText(user("kept.tmp")), "two");
        EXPECT_FALSE(std::filesystem::exists(user("full")));
        EXPECT_EQ(readText(work / "package" / "res" / "all.png"), "") << "the package copy was never written";
        // In either mode, no task may still be queued once every row has been answered.
        EXPECT_EQ(pendingTaskCount(), 0);
    }
};

TEST_F(FileSystemTasksTest, EveryOperationAnswersItsCodeAtOnce) { runTable(false); }

TEST_F(FileSystemTasksTest, EveryOperationAnswersItsCodeOnALaterTick) { runTable(true); }

TEST_F(FileSystemTasksTest, StatRecordsOfFilesFoldersAndArchiveEntries) {
    eval("fs.statFile('res/all.png', false, cb('entry'), false)");
    // The answer reads "entry:ok <JSON string> false". The tag up to the first space and the
    // trailing " false" are cut off. What remains is parsed as a JSON string, and that string's
    // contents are parsed again to get the record.
    std::string answer = takeLog();
    rapidjson::Document entry;
    ASSERT_EQ(answer.substr(answer.size() - 6), " false") << "a single record is no list";
    entry.Parse(answer.substr(answer.find(' ') + 1, answer.size() - 6 - answer.find(' ') - 1).c_str());
    ASSERT_TRUE(entry.IsString()) << answer;
    rapidjson::Document record;
    record.Parse(entry.GetString());
    ASSERT_TRUE(record.IsObject()) << answer;
    EXPECT_EQ(record["mode"].GetUint64(), 33152u);
    // A size of 7 is the length of the entry's content, "package".
    EXPECT_EQ(record["size"].GetUint64(), 7u);
    // The stamp as stored (2021-03-04 05:06:08): date in the upper half, not seconds.
    EXPECT_EQ(record["lastModifiedTime"].GetUint64(), 1382295748u);
    EXPECT_EQ(record["lastAccessedTime"].GetUint64(), 1382295748u);

    // Recursive: one level, name then record, the folder itself last as "/", the flag true.
    writeText(user("d/one.txt"), "1");
    writeText(user("d/skip.js"), "s");
    writeText(user("d/sub/deep.txt"), "deep");
    // The callback is a plain object with onSuccess, which receives the text and the list flag.
    // Entries come in name/record pairs. A record without a non-negative size would add "?" to its
    // name. The last pair is kept apart from the sorted rest.
    eval(R"(fs.statFile('user://user/d', true, {
        onSuccess: function (text, isList) {
            var list = JSON.parse(text), names = [];
            for (var i = 0; i < list.length; i += 2) names.push(list[i] + (list[i + 1].size >= 0 ? '' : '?'));
            log.push(names.slice(0, -1).sort().join(',') + ' last ' + names[names.length - 1] + ' ' + isList);
        } }, false))");
    EXPECT_EQ(takeLog(), "one.txt,sub last / true");

    // Listings of names that are no UTF-8 stay valid JSON.
    writeText(user("odd/caf\xE9.txt"), "latin-1 name");
    eval("fs.readDir('user://user/odd', { onSuccess: function (t) { log.push(JSON.parse(t)[0].length); } }, false)");
    EXPECT_EQ(takeLog(), "8");
}

// A FIFO planted in a root has no peer: every call that would read or write it answers an error
// at once, on the main thread and on a worker, instead of waiting for one. Should a call block
// anyway, a guard opens both ends after a minute so that the test fails instead of hanging.
TEST_F(FileSystemTasksTest, AFifoInARootIsRefusedNotWaitedOn) {
    const std::filesystem::path fifo = user("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool blocked = false;
    // The guard waits up to a minute for done. On timeout, it opens the FIFO read-write without
    // blocking, which gives the FIFO both ends, and writes a byte. A call stuck on opening or
    // reading the other end can then return, and blocked records that it was stuck.
    std::thread guard([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!finished.wait_for(held, std::chrono::minutes(1), [&] { return done; })) {
            blocked = true;
            int both = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            [[maybe_unused]] ssize_t wrote = ::write(both, "x", 1);
            ::close(both);
        }
    });
    const char* calls[] = {
        "fs.writeFileString('user://user/pipe', 'x', %, @)",
        "fs.writeFileBin('user://user/pipe', new Uint8Array([1]), %, @)",
        "fs.appendFileString('user://user/pipe', 'x', %, @)",
        "fs.readFile('user://user/pipe', %, 0, @)",
        "fs.copyFile('user://user/pipe', 'user://user/copy', %, @)",
        "fs.copyFile('user://user/file.txt', 'user://user/pipe', %, @)",
    };
    int n = 0;
    // Every call runs first synchronously, then asynchronously. n runs on across both passes, so
    // no two answers share a tag.
    for (const char* async : {"false", "true"}) {
        for (std::string call : calls) {
            std::string tag = "f" + std::to_string(n++);
            call.replace(call.find('%'), 1, "cb('" + tag + "')");
            call.replace(call.find('@'), 1, async);
            eval(call);
            // Only the fact that an error came back is checked, not which code.
            EXPECT_EQ(waitForLog().rfind(tag + ":err ", 0), 0u) << call;
        }
    }
    {
        // done is set under the lock so that the guard's wait predicate sees it. The notify then
        // wakes the guard well before its minute runs out.
        std::lock_guard<std::mutex> held(lock);
        done = true;
    }
    finished.notify_one();
    guard.join();
    EXPECT_FALSE(blocked) << "a call waited for the FIFO's peer";
    // The copy whose source is the FIFO must not leave a destination file behind.
    EXPECT_FALSE(std::filesystem::exists(user("copy")));
}

TEST_F(FileSystemTasksTest, UnzipRefusesEntriesThatLeaveTheTarget) {
    std::filesystem::copy_file(ZipTestData::get().path("unsafe.zip"), user("unsafe.zip"));
    std::filesystem::create_directories(user("target"));
    // Entries whose names would land outside the target are skipped, but the unzip as a whole
    // still answers ok. A name that merely starts with ".." inside a folder, such as
    // "ok/..hidden", is ordinary and is written. The checks cover the user root, the work folder
    // and the filesystem root.
    eval("fs.unzipFile('user://user/unsafe.zip', 'user://user/target', cb('u'))");
    EXPECT_EQ(waitForLog(), "u:ok");
    EXPECT_EQ(readText(user("target/ok/..hidden")), "fine");
    EXPECT_FALSE(std::filesystem::exists(user("evil.txt")));
    EXPECT_FALSE(std::filesystem::exists(work / "evil.txt"));
    EXPECT_FALSE(std::filesystem::exists(user("b.txt")));
    EXPECT_FALSE(std::filesystem::exists("/abs.txt"));
}

// Every file under `folder` (recursively), hidden ones included.
std::vector<std::string> filesUnder(const std::filesystem::path& folder) {
    // A missing folder gives an empty list. Names are relative to the folder and sorted, so they
    // can be compared as a whole.
    std::vector<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                names.push_back(e.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A zip bomb (four entries of 3 MiB zeros in a few KiB) past the bound writes nothing at all;
// under it every entry arrives whole.
TEST_F(FileSystemTasksTest, UnzipStopsAtTheTotalInflatedSize) {
    std::filesystem::copy_file(ZipTestData::get().path("bomb.zip"), user("bomb.zip"));
    struct Case {
        const char* limitMiB;
        const char* answer;
        size_t files;
    } cases[] = {{"11", "err 8", 0}, {"1", "err 8", 0}, {"12", "ok", 4}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limitMiB);
        // The limit is taken from the shared Options while the unzip runs, so each case sets it
        // before its call. It is removed afterwards so that later tests see the default.
        Options::shared().set("unzipSizeLimitMiB", c.limitMiB);
        // Each case unzips into a fresh folder so that files from one case are not counted in the
        // next.
        std::string folder = "bomb" + std::to_string(n);
        std::filesystem::create_directories(user(folder));
        std::string tag = "z" + std::to_string(n++);
        eval("fs.unzipFile('user://user/bomb.zip', 'user://user/" + folder + "', cb('" + tag + "'))");
        EXPECT_EQ(waitForLog(), tag + ":" + c.answer);
        std::vector<std::string> files = filesUnder(user(folder));
        EXPECT_EQ(files.size(), c.files);
        for (const std::string& file : files)
            EXPECT_EQ(std::filesystem::file_size(user(folder) / file), 3u << 20) << file;
    }
    Options::shared().remove("unzipSizeLimitMiB");
}

// An entry that fails its check as it streams (its declared size or CRC does not match what
// inflates) leaves no part of itself, and the file it would have replaced stays as it was.
TEST_F(FileSystemTasksTest, AFailedEntryLeavesNoPartialFile) {
    for (const char* zip : {"forged-short-by-one.zip", "forged-long-by-ten.zip"}) {
        SCOPED_TRACE(zip);
        // Removing "t" and overwriting the copied zip make each forged archive start from the same
        // state.
        std::filesystem::remove_all(user("t"));
        writeText(user("t/f.bin"), "before");
        std::filesystem::copy_file(ZipTestData::get().path(zip), user(zip), std::filesystem::copy_options::overwrite_existing);
        eval(std::string("fs.unzipFile('user://user/") + zip + "', 'user://user/t', cb('f'))");
        EXPECT_EQ(waitForLog(), "f:err 6");
        EXPECT_EQ(readText(user("t/f.bin")), "before");
        std::vector<std::string> files = filesUnder(user("t"));
        // "ok.bin" is ignored whether it was written or not, so the check covers only that f.bin
        // is unchanged and that no other file appeared.
        files.erase(std::remove(files.begin(), files.end(), "ok.bin"), files.end());
        EXPECT_EQ(files, std::vector<std::string>{"f.bin"});
    }
}

TEST_F(FileSystemTasksTest, CallsWithoutACallbackObjectDoNothing) {
    // When the callback argument is not an object, the transfers return -1, writeFileString
    // returns undefined, and nothing is written.
    EXPECT_EQ(evalString("String(fs.downloadFile('http://127.0.0.1:9/a.png', '', '', 'not an object'))"), "-1");
    EXPECT_EQ(evalString("String(fs.uploadFile('http://127.0.0.1:9/u', 'user://user/file.txt', 'f', '', '', 7))"), "-1");
    EXPECT_EQ(evalString("String(fs.writeFileString('user://user/w.txt', 'x', null, false))"), "undefined");
    EXPECT_FALSE(std::filesystem::exists(user("w.txt")));
    // This pins the number of members of fs, so adding or removing one means updating the count.
    EXPECT_EQ(evalString("Object.keys(fs).length"), "22");
}

}  // namespace
