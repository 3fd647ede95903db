/*
 * Start-up steps for a mini-game package. loadGamePackageConfig opens the entry archive, then
 * reads game.json through GameJson to turn the status bar and fill the subpackage host template.
 * loadPlugin reads plugin.js from a separate archive registry and passes its text to the script
 * engine's evaluator. GameJson parses on first use and remembers failure.
 */
#include "runtime/ios/GamePackage.h"

#include <cstdlib>
#include <cstring>

#include "platform/foundation/Clock.h"
#include "platform/foundation/JsonDocument.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/core/ArchiveRegistry.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"

namespace velmo {

namespace {

struct OrientationName {
    const char* name;
    int value;  // UIKit's interface orientation
};

// Looked up in this order; "landscape" is landscape right, as the device is held by default.
constexpr OrientationName kOrientations[] = {
    {"portrait", 1},
    {"landscape", 3},
    {"landscapeLeft", 4},
    {"landscapeRight", 3},
};

constexpr const char* kPluginSourceName = "velmo://native/plugin.js";

}  // namespace

void GameJson::load() {
    // A buffer already read, or an earlier failure, makes later calls return at once, so the file
    // is read and parsed at most once.
    if (!buffer.isNull() || failed)
        return;
    buffer = FileUtils::shared().readFileWithCharset("game.json", false, std::string());
    if (buffer.isNull()) {
        failed = true;
        return;
    }
    std::string error;
    // A parse error is logged with the parser's message; a document that parses but is no object
    // fails silently, since members are looked up on it.
    if (!platform::parseJsonDocument(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()),
                                     document, &error)) {
        Logger::log(LOG_ERROR, "game.json cannot be read: %s", error.c_str());
        failed = true;
    } else if (!document.IsObject())
        failed = true;
}

const char* GameJson::getString(const char* name) {
    load();
    if (failed)
        return nullptr;
    auto member = document.FindMember(name);
    if (member == document.MemberEnd() || !member->value.IsString())
        return nullptr;
    return member->value.GetString();
}

void applyStatusBarOrientation(const char* name) {
    if (!name)
        return;
    // Exact, case-sensitive match in table order; "landscape" and "landscapeRight" both give
    // orientation 3.
    for (const OrientationName& entry : kOrientations) {
        if (std::strcmp(entry.name, name) == 0) {
            platform::UIApplication::shared().setStatusBarOrientation(entry.value);
            return;
        }
    }
}

int replaceAll(std::string& text, const char* token, const char* replacement) {
    size_t tokenLength = std::strlen(token);
    // An empty token would match at every position, so it is refused with a count of 0.
    if (tokenLength == 0)
        return 0;
    size_t replacementLength = std::strlen(replacement);
    int count = 0;
    // Example: text "a{{X}}b{{X}}", token "{{X}}", replacement "1": replaced at 1 giving
    // "a1b{{X}}", the search resumes at 2 and replaces at 3, giving "a1b1" and a count of 2.
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
        text.replace(at, tokenLength, replacement);
        at += replacementLength;
        ++count;
    }
    return count;
}

void loadGamePackageConfig() {
    Options& options = Options::shared();
    if (!options.has("Entry")) {
        Logger::log(LOG_ERROR, "load package(%s) failed", "");
        return;
    }
    std::string entry = options.getString("Entry", std::string());
    // The entry archive is opened before GameJson is used, because game.json is read from the
    // opened packages.
    if (!FileUtils::shared().loadArchive(entry)) {
        Logger::log(LOG_ERROR, "load package(%s) failed", entry.c_str());
        return;
    }
    GameJson game;
    // A defaultOrientation of 1 keeps the status bar as it is; any other value, or none (0),
    // applies deviceOrientation.
    if (options.getInt("defaultOrientation", 0) != 1) {
        if (const char* orientation = game.getString("deviceOrientation"))
            applyStatusBarOrientation(orientation);
    }
    if (options.has("wx.packHost")) {
        std::string host = options.getString("wx.packHost", std::string());
        // Each token is replaced only when its source exists, so a missing subpackagesurl or
        // gameId leaves its placeholder in the stored host.
        if (const char* subpackages = game.getString("subpackagesurl"))
            replaceAll(host, "{{JSON_SUBPACK_URL}}", subpackages);
        if (options.has("wx.gameId"))
            replaceAll(host, "{{GAME_ID}}", options.getString("wx.gameId", std::string()).c_str());
        options.set("wx.packHost", host);
    }
}

void loadPlugin(const PluginEvaluator& evaluate) {
    int64_t start = platform::Clock::current().steadyNanos();
    std::string path = Options::shared().getString("wx.pluginPath", std::string());
    if (path.empty())
        return;
    ArchiveRegistry registry;
    if (!registry.openPlain(path)) {
        Logger::log(LOG_ERROR, "load plugin package(%s) failed", path.c_str());
        return;
    }
    uint64_t size = 0;
    // The code is freed with std::free as soon as evaluate returns, so evaluate must not keep the
    // view.
    uint8_t* code = registry.read("plugin.js", &size);
    if (!code) {
        Logger::log(LOG_ERROR, "load plugin(%s) failed", path.c_str());
        return;
    }
    evaluate(std::string_view(reinterpret_cast<const char*>(code), size_t(size)), kPluginSourceName);
    std::free(code);
    registry.closeAll();
    int64_t elapsed = platform::Clock::current().steadyNanos() - start;
    // Nanoseconds are truncated to milliseconds: 25,900,000 ns logs as 25ms.
    Logger::log(LOG_WARNING, "load plugin cost %ums", unsigned(elapsed / 1000000));
}

}  // namespace velmo
