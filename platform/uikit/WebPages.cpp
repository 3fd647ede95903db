#include "platform/uikit/WebPages.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/LoadedLibraries.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {
namespace {

struct WebPageTable {
    const webpages::Module* module = nullptr;
};

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

bool opened = false;

// The web view's own cache folder (see Module::start), emptied for each run: nothing a web
// process wrote in an earlier run is read again. Empty when it cannot be made.
std::string webViewCacheFolder() {
    std::string folder = AppFolders::caches() + "/WebView";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    if (ec || chmod(folder.c_str(), 0700) != 0) {
        systemLog("web view: cannot make %s", folder.c_str());
        return std::string();
    }
    return folder;
}

// WebKit records each sandbox it starts in the session's runtime folder as
// .flatpak/webkit-<program's pid>-<n> and leaves the records behind when the program ends:
// this process's go when it exits. Others' are theirs, even of programs that have ended.
void removeOwnSandboxRecords() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return;
    const std::filesystem::path records = std::filesystem::path(runtime) / ".flatpak";
    const std::string prefix = "webkit-" + std::to_string(getpid()) + "-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(records, ec)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            std::error_code removed;
            std::filesystem::remove_all(entry.path(), removed);
        }
    }
    std::filesystem::remove(records, ec);  // only when nothing else is left in it
}

bool loadWebPages(WebPageTable& table) {
    opened = true;
    if (!hasDisplay()) {
        systemLog("web view: no display: pages are not shown, the stand-in panel stays");
        return false;
    }
    // WebKit's run loop must know this thread for the main one (the script engine tells it before
    // its first context, ScriptEngine.cpp; telling it again does nothing); otherwise a page would
    // never hear from its web process.
    auto* initializeMainThread = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "_ZN3WTF20initializeMainThreadEv"));
    auto* isMainThread = reinterpret_cast<bool (*)()>(dlsym(RTLD_DEFAULT, "_ZN3WTF12isMainThreadEv"));
    if (initializeMainThread)
        initializeMainThread();
    if (isMainThread && !isMainThread()) {
        systemLog("web view: WebKit took another thread for the main one: the stand-in panel stays");
        return false;
    }
    LoadedLibraries libraries;
    const webpages::Module* (*entry)() = nullptr;
    if (!libraries.open("web view", {VELMO_WEBPAGES_MODULE}) || !libraries.take(entry, "velmo_webpages_module"))
        return false;
    table.module = entry();
    std::string cacheFolder = webViewCacheFolder();
    if (cacheFolder.empty())
        return false;
    std::atexit(removeOwnSandboxRecords);
    const char* why = "";
    if (!table.module ||
        !table.module->start([](const char* line) { systemLogText(line); }, cacheFolder.c_str(), &why)) {
        systemLog("web view: pages cannot be shown here (%s): the stand-in panel stays", why);
        return false;
    }
    return true;
}

}  // namespace

const webpages::Module* webPageModule() {
    const WebPageTable* table = loadedOnce<WebPageTable, loadWebPages>();
    return table ? table->module : nullptr;
}

const webpages::Module* openedWebPageModule() { return opened ? webPageModule() : nullptr; }

}  // namespace velmo::platform
