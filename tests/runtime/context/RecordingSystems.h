#pragma once
// Recording fakes of the native context's systems: each writes what it was asked to do into one
// shared log, so a test reads the order of a tick, a pause or a teardown as a list of words.

#include <memory>
#include <string>
#include <vector>

#include "runtime/context/NativeContextFactories.h"

namespace velmo::test {

struct SystemLog {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back(line); }
    // The lines that start with one of the prefixes, in order.
    std::vector<std::string> only(const std::vector<std::string>& prefixes) const;
    void clear() { lines.clear(); }
};

struct RecordingOptions {
    bool tickResult = true;  // what "onTick" returns (animation frames ran)
    bool hasScriptGlobal = true;
    std::function<void(const std::string& name)> onCall;  // runs inside each velmo_native call
    std::function<void(int type)> onTouch;                // runs inside each touch dispatch
};

// Installs factories for every system that write into `log`, and stands for the shell on the
// ExternalInterface channel, recording the runtime's messages as "shell <name> <value>".
// Uninstall restores empty factories and stops recording.
void installRecordingSystems(SystemLog& log, RecordingOptions& options);
void uninstallRecordingSystems();

}  // namespace velmo::test
