#pragma once
// A mini-game package at start-up (runtime modes 1 and 2): the package named by the option
// "Entry" is opened, its "game.json" turns the status bar and fills in the subpackage address
// template "wx.packHost", and the game's plug-in script comes from a package of its own. The
// player calls these at fixed points of its start; main thread only.

#include <functional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

// The package's "game.json", read and parsed at most once, on the first member asked for.
class GameJson {
public:
    // Reads "game.json" (from the opened packages, then the bundle) once. A missing, empty or
    // malformed file, or one whose top value is no object, leaves the reader failed for good.
    void load();
    // The member's text (valid while this lives), or null when the file failed or the member
    // is absent or no string.
    const char* getString(const char* name);

private:
    bool failed = false;
    // A small parse stack: the file is a handful of flat members.
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, rapidjson::CrtAllocator>
        document{nullptr, 1024, nullptr};
    ByteBuffer buffer;
};

// Turns the status bar to the orientation named ("portrait", "landscape", "landscapeLeft",
// "landscapeRight"; exact case). An unknown name changes nothing.
void applyStatusBarOrientation(const char* name);

// Replaces every occurrence of token in text, the search going on after each inserted
// replacement (so a replacement holding the token is not replaced again). The count.
int replaceAll(std::string& text, const char* token, const char* replacement);

// Opens the package named by "Entry" and applies its "game.json": the orientation (unless
// "defaultOrientation" is 1) and the "wx.packHost" template's tokens.
void loadGamePackageConfig();

// Evaluates code under a source name; the script engine's evaluate (which reports what throws).
using PluginEvaluator = std::function<void(std::string_view code, const std::string& sourceName)>;

// Evaluates "plugin.js" of the package at the option "wx.pluginPath" through its own archive
// registry, so the game's scripts never read the plug-in package's files.
void loadPlugin(const PluginEvaluator& evaluate);

}  // namespace velmo
