#pragma once
// The record a run leaves of the conversation between the game and the shell: every message the
// ExternalInterface channel announces (registrations, messages to the shell's handlers, messages
// to the game, resets), the log lines the host hands over and what the shell's host shows or does
// (ShellHost's events: the loading image, alerts, URLs), one JSON object a line (members in name
// order), in the order they happened; with a frame number set, each line carries it:
//
//   {"frame":12,"name":"@onClickLogin","op":"callnative","value":""}
//   {"frame":12,"name":"onUserInfo","op":"calljs","value":"{\"token\":\"(secret)\",\"uid\":\"agg_qx01_10001\"}"}
//   {"frame":13,"op":"log","value":"@onClickPay refused: ..."}
//   {"frame":20,"name":"loadingImage","op":"host","value":"removed"}
//
// Values that carry a secret (a login token) are masked as the debug log masks them. Any thread.

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/NotificationCenter.h"

namespace velmo {

class ShellTranscript {
public:
    // Starts a new transcript file (an existing one is replaced). ok() tells whether it opened.
    explicit ShellTranscript(const std::string& path);
    ~ShellTranscript();
    ShellTranscript(const ShellTranscript&) = delete;
    ShellTranscript& operator=(const ShellTranscript&) = delete;

    bool ok() const { return file != nullptr; }
    // Closes the file (nothing more is recorded). False when any line or the close failed.
    bool close();
    void logLine(std::string_view line);
    void hostEvent(std::string_view name, std::string_view value);
    // The display frame the following lines belong to (the headless host's frame count); lines
    // carry no frame before the first call.
    void setFrame(int frame);

private:
    void write(std::string_view op, std::string_view name, std::string_view value, bool withName);

    std::mutex mutex;
    FILE* file = nullptr;
    bool failed = false;
    int frame = -1;
    platform::NotificationCenter::ObserverId observer = 0;
    platform::NotificationCenter::ObserverId hostObserver = 0;
};

}  // namespace velmo
