#pragma once
// Stands for the application sandbox folders of Foundation (NSHomeDirectory,
// NSSearchPathForDirectoriesInDomains for the library, caches and documents folders, and
// NSTemporaryDirectory). On iOS every application owns its sandbox; here the application owns one
// home folder and everything it writes lies under it:
//
//   home       $VELMO_HOME, else $XDG_DATA_HOME/velmo/<app id> (XDG_DATA_HOME defaults to
//              ~/.local/share; the app id is the bundle's CFBundleIdentifier)
//   Library, Library/Caches, Documents, tmp   made on first use
//
// Unlike iOS nothing purges the caches or tmp folder behind the application's back. The folders
// are fixed once asked for; a host (or a test) may choose the home before that with useHome.
// Callable from any thread.

#include <string>
#include <vector>

namespace velmo::platform {

class AppFolders {
public:
    // Absolute folder paths without a trailing "/". Each is made (with its parents) on first
    // use; when that fails the path is still returned and a line goes to the system log.
    static std::string home();
    static std::string library();
    static std::string caches();
    static std::string documents();
    static std::string temporary();

    // Replaces the home folder (an absolute path; a relative one is taken from the current
    // folder). An empty path goes back to the environment's choice.
    static void useHome(const std::string& path);

    // Keeps what the libraries under the application write (Mesa's shader cache, GLib's and
    // GTK's caches and settings file, fontconfig's and GStreamer's caches) under the home:
    // MESA_SHADER_CACHE_DIR becomes the caches folder's "mesa" unless the user chose one,
    // XDG_CACHE_HOME becomes the caches folder (the web view takes a folder of its own there
    // when it starts), GSETTINGS_BACKEND becomes "memory" (GTK's settings kept for the run,
    // none written to the desktop's database or its file in the runtime folder), and where the
    // session has no
    // runtime folder (XDG_RUNTIME_DIR, where they keep what lives for one run) tmp/run becomes
    // it, emptied here, private to the user. Sets the environment: call once at start, before
    // any other thread reads it.
    static void keepLibraryFilesInHome();
    // The environment for a program started for the user (xdg-open and what it opens): the
    // process's own, with the user's values of what keepLibraryFilesInHome changed.
    static std::vector<std::string> userEnvironment();
};

}  // namespace velmo::platform
