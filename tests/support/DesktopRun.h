#pragma once
// The program in a window of an X server of the test's own (OwnDisplay.h), started beside the test
// and driven with xdotool as a user drives it; its pixels read back with the test's window-shot
// tool. The run is ended as a window manager ends it (SIGTERM) when the object goes.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GoldenImage.h"
#include "ProgramRun.h"
#include "TestTempDir.h"

extern char** environ;

namespace velmo::test {

class DesktopRun {
public:
    // `folder` holds the run's scratch files; `shotTool` is the window-shot program.
    DesktopRun(std::string display, std::string folder, std::string shotTool = {})
        : display(std::move(display)), folder(std::move(folder)), shotTool(std::move(shotTool)) {}
    ~DesktopRun() { stop(); }

    // `env` is added to the test's environment, less its DISPLAY, VELMO_BUNDLE and VELMO_HOME and
    // the variables named in `dropped` (prefixes such as "XDG_CACHE_HOME=").
    bool start(std::vector<std::string> args, const std::vector<std::string>& env,
               const std::vector<std::string>& dropped = {}) {
        std::vector<std::string> all = env;
        all.push_back("DISPLAY=" + display);
        for (char** e = environ; *e; ++e) {
            std::string var = *e;
            bool drop = var.rfind("DISPLAY=", 0) == 0 || var.rfind("VELMO_BUNDLE=", 0) == 0 ||
                        var.rfind("VELMO_HOME=", 0) == 0;
            for (const std::string& prefix : env)
                drop = drop || var.rfind(prefix.substr(0, prefix.find('=') + 1), 0) == 0;
            for (const std::string& prefix : dropped)
                drop = drop || var.rfind(prefix, 0) == 0;
            if (!drop)
                all.push_back(var);
        }
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : all)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        return pid > 0;
    }
    // Ends the run as a window manager would (SIGTERM), once.
    int stop() {
        if (pid <= 0)
            return -1;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool running() const { return pid > 0 && kill(pid, 0) == 0; }

    int tool(std::vector<std::string> args) { return runProgram(std::move(args), {"DISPLAY=" + display}); }
    bool findWindow() {
        std::string found = folder + "/window.txt";
        tool({"sh", "-c", "timeout 30 xdotool search --sync --name '^velmo$' | head -n 1 > '" + found + "'"});
        window = fileContents(found);
        while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
            window.pop_back();
        return !window.empty();
    }
    void click(std::pair<double, double> point) {
        tool({"xdotool", "mousemove", "--window", window, std::to_string(int(point.first)),
              std::to_string(int(point.second)), "click", "1"});
    }
    // A click on a text field that returns once the program has seen it: keys that reach a window
    // where nothing edits are dropped, as a player's would be, so a driver types only after the
    // field edits (the transcript's host event "firstResponder"), unless a field edited already.
    // False when the field did not edit within a minute (the hang guard).
    bool edit(std::pair<double, double> point, const std::string& transcriptPath) {
        const std::string event = "\"name\":\"firstResponder\",\"op\":\"host\",\"value\":\"";
        auto count = [&] {
            std::string all = fileContents(transcriptPath);
            size_t n = 0;
            for (size_t at = all.find(event); at != std::string::npos; at = all.find(event, at + 1))
                ++n;
            return n;
        };
        std::string all = fileContents(transcriptPath);
        size_t last = all.rfind(event);
        bool editing = last != std::string::npos && all.compare(last + event.size(), 2, "on") == 0;
        size_t before = count();
        click(point);
        for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             !editing && std::chrono::steady_clock::now() < limit && running();
             std::this_thread::sleep_for(std::chrono::milliseconds(50)))
            editing = count() > before;
        return editing;
    }
    void type(const std::string& text) { tool({"xdotool", "type", "--window", window, "--delay", "30", text}); }
    // Keys by their X names ("BackSpace"), one press each.
    void press(const std::string& key, int times = 1) {
        std::vector<std::string> args = {"xdotool", "key", "--window", window, "--delay", "30"};
        for (int i = 0; i < times; ++i)
            args.push_back(key);
        tool(args);
    }
    // The window's pixels as the X server holds them.
    bool shot(Picture& picture) {
        std::string path = folder + "/shot.png";
        return !shotTool.empty() && tool({shotTool, window, path}) == 0 && loadPNG(path, picture);
    }

    std::string display, folder, window;

private:
    std::string shotTool;
    pid_t pid = -1;
};

// The largest difference of any channel of any pixel outside the mask (x, y, width, height); -1
// when the sizes differ.
inline int largestDifference(const Picture& a, const Picture& b, const int (&mask)[4]) {
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (x >= mask[0] && x < mask[0] + mask[2] && y >= mask[1] && y < mask[1] + mask[3])
                continue;
            size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * 4;
            for (size_t c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(a.rgba[at + c]) - int(b.rgba[at + c])));
        }
    }
    return worst;
}

// Whether a pixel of the picture lies within `tolerance` a channel of a colour (0xRRGGBB).
inline bool pixelNear(const Picture& picture, double x, double y, uint32_t rgb, int tolerance) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        return false;
    size_t at = (size_t(y) * size_t(picture.width) + size_t(x)) * 4;
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(picture.rgba[at + size_t(c)]) - int((rgb >> (16 - 8 * c)) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The part of a picture inside (x, y, width, height), which must lie inside it.
inline Picture cropPicture(const Picture& picture, int x, int y, int width, int height) {
    Picture out;
    out.width = width;
    out.height = height;
    for (int row = y; row < y + height; ++row) {
        auto from = picture.rgba.begin() + long((size_t(row) * size_t(picture.width) + size_t(x)) * 4);
        out.rgba.insert(out.rgba.end(), from, from + long(width) * 4);
    }
    return out;
}

}  // namespace velmo::test
