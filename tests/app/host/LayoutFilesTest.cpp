// Every layout file and storyboard scene of the program's bundle (as the build makes it, icons
// drawn), loaded with the program's registrations (host::installSdkScreens): not one log line.
// So a class, outlet, action, property or image that a file names and the program lacks is found
// here, not by a player who opens that screen. Scenes are loaded as their controllers load them
// (loadView: the scene's views, outlets and constants), without running the screens themselves;
// views whose awake step asks the server (the random login form) ask the loopback SDK server,
// and what their replies log counts too. A table of broken fixtures shows each kind of fault
// reported, naming its file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "app/host/HostSession.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UILayoutFile.h"
#include "sdk/core/SdkServerFixture.h"

namespace velmo::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr const char* kLayoutSuffix = ".layout.json";
constexpr const char* kStoryboardSuffix = ".storyboard.json";

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Loads every layout file and every scene of every storyboard in `folder`, in name order; the
// result is what that logged or failed, each line after the file (and scene) it came from.
// `settle` runs after each, so that what a view's requests log is laid at its file.
std::vector<std::string> loadAllLayouts(const std::string& folder, const std::function<void()>& settle) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> report;
    auto take = [&report, &settle](LogCapture& log, const std::string& where) {
        settle();
        for (const std::string& line : log.lines())
            report.push_back(where + ": " + line);
        log.clear();
    };
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        if (endsWith(name, kLayoutSuffix)) {
            LogCapture log;
            if (UINib::instantiate(path).empty())
                report.push_back(name + ": no view");
            take(log, name);
        } else if (endsWith(name, kStoryboardSuffix)) {
            LogCapture log;
            std::string board = name.substr(0, name.size() - std::string(kStoryboardSuffix).size());
            std::shared_ptr<UIStoryboard> storyboard = UIStoryboard::storyboardWithName(board, folder);
            std::string text;
            Value json;
            const Value::Dictionary* scenes = nullptr;
            if (storyboard && readFileText(path, text) && Value::fromJson(text, json) && json.dictionary()) {
                auto found = json.dictionary()->find("scenes");
                scenes = found == json.dictionary()->end() ? nullptr : found->second.dictionary();
            }
            if (!scenes)
                report.push_back(name + ": no scenes");
            take(log, name);
            for (const auto& [identifier, scene] : scenes ? *scenes : Value::Dictionary()) {
                std::shared_ptr<UIViewController> controller = storyboard->instantiateViewControllerWithIdentifier(identifier);
                if (controller)
                    controller->loadView();
                if (!controller || !controller->view())
                    report.push_back(name + " " + identifier + ": no view");
                take(log, name + " " + identifier);
            }
        }
    }
    return report;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

class LayoutFilesTest : public SdkServerFixture {
protected:
    void SetUp() override {
        SdkServerFixture::SetUp();
        // The program's SDK bundle and game configuration in this test's bundle (the settings
        // are the fixture's: the loopback server's address).
        fs::copy(std::string(VELMO_PROGRAM_BUNDLE) + "/VaVAV.bundle", sdkBundle(), fs::copy_options::recursive);
        fs::copy_file(std::string(VELMO_PROGRAM_BUNDLE) + "/Qx.plist", bundlePath() + "/Qx.plist");
        host::installSdkScreens();
    }
    void TearDown() override {
        SdkServerFixture::TearDown();
        Dispatch::discardAll();
        ProcessReset::runAll();
    }

    std::string sdkBundle() const { return bundlePath() + "/VaVAV.bundle"; }
    std::vector<std::string> loadAll(const std::string& folder) {
        return loadAllLayouts(folder, [this] { settle(); });
    }
};

TEST_F(LayoutFilesTest, EveryLayoutFileAndSceneOfTheBundleLoadsWithoutALogLine) {
    size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(sdkBundle())) {
        std::string name = entry.path().filename().string();
        files += endsWith(name, kLayoutSuffix) || endsWith(name, kStoryboardSuffix);
    }
    EXPECT_GE(files, 30u) << "the bundle's layout files were not found in " << sdkBundle();
    std::vector<std::string> report = loadAll(sdkBundle());
    EXPECT_TRUE(report.empty()) << report.size() << " lines:" << joined(report);
}

TEST_F(LayoutFilesTest, ABrokenFileIsReportedByName) {
    struct Case {
        const char* what;
        const char* file;
        const char* json;
        // What the report's line for the file holds.
        const char* expected;
    };
    const Case cases[] = {
        {"a class the program lacks", "Broken.layout.json",
         R"({"objects": [{"class": "QxNoSuchView", "frame": [0, 0, 10, 10]}]})", "QxNoSuchView"},
        {"an outlet its class lacks", "QxPayCell.layout.json",
         R"({"objects": [{"class": "QxPayCell", "frame": [0, 0, 10, 10],
             "subviews": [{"class": "UILabel", "outlet": "noSuchLabel"}]}]})",
         "noSuchLabel"},
        {"an image the bundle lacks", "Broken.layout.json",
         R"({"objects": [{"class": "UIImageView", "properties": {"image": "qx_no_such_picture.png"}}]})",
         "qx_no_such_picture.png"},
        {"a scene's controller class the program lacks", "Broken.storyboard.json",
         R"({"initial": "a", "scenes": {"a": {"class": "QxNoSuchVC", "view": {"class": "UIView"}}}})", "QxNoSuchVC"},
    };
    for (const Case& c : cases) {
        std::string folder = home / (std::string("case-") + std::to_string(&c - cases));
        fs::copy(sdkBundle(), folder, fs::copy_options::recursive);
        ASSERT_TRUE(writeFileAtomically(folder + "/" + c.file, c.json, std::string(c.json).size())) << c.what;
        std::vector<std::string> report = loadAll(folder);
        ASSERT_FALSE(report.empty()) << c.what << ": nothing reported";
        for (const std::string& line : report) {
            EXPECT_EQ(line.rfind(c.file, 0), 0u) << c.what << ": a line about another file:" << joined(report);
        }
        bool named = std::any_of(report.begin(), report.end(),
                                 [&c](const std::string& line) { return line.find(c.expected) != std::string::npos; });
        EXPECT_TRUE(named) << c.what << ": no line names " << c.expected << ":" << joined(report);
    }
}

}  // namespace
}  // namespace velmo::test
