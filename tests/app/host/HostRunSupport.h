#pragma once
// What the host tests share: an application home of the test's own, running the program's entry
// in this process, and reading what the game told the shell from a run's transcript.

#include <fstream>
#include <string>
#include <vector>

#include "TestTempDir.h"
#include "app/AppDelegate.h"
#include "app/host/Hosts.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Value.h"

namespace velmo::test {

// A fresh folder the application's folders stand in while it lives; the process's own home comes
// back when it goes, also when a failed assertion ends the test early.
class AppHome : public TempDir {
public:
    AppHome() { platform::AppFolders::useHome(path()); }
    ~AppHome() { platform::AppFolders::useHome(""); }
};

// The program's entry (as main calls it) on these arguments, in this process.
inline int runProgramHere(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return host::UIApplicationMain(int(argv.size()), argv.data(),
                                   [] { return AppDelegate::makeForApplication(); });
}

// A game script's start: tip(text) tells the shell "@onTips" with the text, and the text box's
// notifies become tips "notify <code> <value>" (`input` is velmo_native.textInput).
inline constexpr const char* kTipsScript = R"(
    function tip(text) {
        velmo_native.sendInfoToPlugin(JSON.stringify({functionName: '@onTips', value: text}));
    }
    var input = velmo_native.textInput;
    input.notify = function (code, value) { tip('notify ' + code + ' ' + value); };
)";

// The values of the game's "@onTips" messages to the shell in a transcript, in order.
inline std::vector<std::string> shellTips(const std::string& transcript) {
    std::ifstream in(transcript);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        platform::Value v;
        if (!platform::Value::fromJson(line, v) || !v.dictionary())
            continue;
        const auto& entry = *v.dictionary();
        auto op = entry.find("op");
        auto name = entry.find("name");
        auto value = entry.find("value");
        if (op != entry.end() && op->second.asString() == "callnative" && name != entry.end() &&
            name->second.asString() == "@onTips" && value != entry.end())
            out.push_back(value->second.asString());
    }
    return out;
}

}  // namespace velmo::test
