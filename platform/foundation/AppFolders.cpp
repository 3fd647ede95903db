#include "platform/foundation/AppFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"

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

}  // namespace velmo::platform
