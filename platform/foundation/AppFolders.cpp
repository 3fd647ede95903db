#include "platform/foundation/AppFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"

extern char** environ;

namespace velmo::platform {

namespace {

enum Folder { kHome, kLibrary, kCaches, kDocuments, kTemporary, kFolderCount };
const char* const kRelative[kFolderCount] = {"", "/Library", "/Library/Caches", "/Documents", "/tmp"};

std::mutex gMutex;
std::string gChosenHome;  // from useHome; empty means the environment decides
std::string gHome;        // resolved, empty until first use
bool gMade[kFolderCount];

std::string userHome() {
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "/tmp";
}

std::string resolveHome() {
    if (!gChosenHome.empty())
        return absolutePath(gChosenHome);
    const char* env = getenv("VELMO_HOME");
    if (env && *env)
        return absolutePath(env);
    // The XDG base directory rules ignore a relative XDG_DATA_HOME.
    const char* xdg = getenv("XDG_DATA_HOME");
    std::string data = xdg && xdg[0] == '/' ? absolutePath(xdg) : userHome() + "/.local/share";
    return data + "/velmo/" + Settings::appIdentifier();
}

std::string folder(Folder which) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gHome.empty()) {
        gHome = resolveHome();
        for (bool& made : gMade)
            made = false;
    }
    std::string path = gHome + kRelative[which];
    if (!gMade[which]) {
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        if (ec)
            systemLog("AppFolders: cannot make %s: %s", path.c_str(), ec.message().c_str());
        else
            gMade[which] = true;
    }
    return path;
}

}  // namespace

std::string AppFolders::home() { return folder(kHome); }
std::string AppFolders::library() { return folder(kLibrary); }
std::string AppFolders::caches() { return folder(kCaches); }
std::string AppFolders::documents() { return folder(kDocuments); }
std::string AppFolders::temporary() { return folder(kTemporary); }

void AppFolders::useHome(const std::string& path) {
    std::lock_guard<std::mutex> lock(gMutex);
    gChosenHome = path;
    gHome.clear();
}

namespace {

// The user's values of the variables keepLibraryFilesInHome set (absent: unset).
std::vector<std::pair<std::string, std::optional<std::string>>> gUserValues;

void setForLibraries(const char* name, const std::string& value) {
    const char* user = getenv(name);
    gUserValues.emplace_back(name, user ? std::optional<std::string>(user) : std::nullopt);
    setenv(name, value.c_str(), 1);
}

}  // namespace

void AppFolders::keepLibraryFilesInHome() {
    // Mesa keeps the shaders it compiles for the game, and loads them again as code: in a
    // folder of their own, which the web view's process is never given (WebPages.cpp). A value
    // the user set stays.
    if (!getenv("MESA_SHADER_CACHE_DIR") && !getenv("MESA_GLSL_CACHE_DIR"))
        setenv("MESA_SHADER_CACHE_DIR", (caches() + "/mesa").c_str(), 0);
    if (!gUserValues.empty())
        return;
    setForLibraries("XDG_CACHE_HOME", caches());
    // GTK reads its settings through GSettings, whose desktop backend (dconf) opens a file of
    // its own in the runtime folder (dconf/user) and writes to the user's database outside the
    // home: settings live in memory for the run instead. Nothing here reads the desktop's.
    setForLibraries("GSETTINGS_BACKEND", "memory");
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return;
    std::string run = temporary() + "/run";
    std::error_code ec;
    std::filesystem::remove_all(run, ec);
    std::filesystem::create_directories(run, ec);
    if (ec || chmod(run.c_str(), 0700) != 0) {
        systemLog("AppFolders: cannot make %s: the libraries' files of this run go to the caches folder", run.c_str());
        return;
    }
    setForLibraries("XDG_RUNTIME_DIR", run);
}

std::vector<std::string> AppFolders::userEnvironment() {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool changed = std::any_of(gUserValues.begin(), gUserValues.end(), [&](const auto& v) {
            return entry.compare(0, v.first.size() + 1, v.first + "=") == 0;
        });
        if (!changed)
            out.push_back(std::move(entry));
    }
    for (const auto& [name, value] : gUserValues) {
        if (value)
            out.push_back(name + "=" + *value);
    }
    return out;
}

}  // namespace velmo::platform
