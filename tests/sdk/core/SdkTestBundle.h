#pragma once
// A fresh SDK world for one test: a bundle folder of its own (settings.json with the "sdk.*"
// values, optionally Qx.plist and channel files), user defaults and a keychain in a temporary
// folder, and no ShareVale singleton. Everything goes back when the test ends.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TestTempDir.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/security/Keychain.h"
#include "sdk/core/state/SdkStorage.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::test {

// The shift table of the worked examples: entry k is 'A' + (k mod 26).
inline platform::Value letterShiftTable() {
    platform::Value::Array table;
    for (int k = 0; k < 64; ++k)
        table.emplace_back(std::string(1, char('A' + k % 26)));
    return platform::Value(std::move(table));
}

class SdkTestBundle : public ::testing::Test {
protected:
    void SetUp() override {
        savedBundle = getenv("VELMO_BUNDLE") ? getenv("VELMO_BUNDLE") : "";
        std::filesystem::create_directories(bundlePath());
        settings = {
            {"sdk.shiftTable", letterShiftTable()},
            {"sdk.signAppKey", platform::Value("test-sign-key")},
            {"sdk.deviceIdKeychainKey", platform::Value("com.velmo.sdk.test.deviceid")},
        };
        setenv("VELMO_BUNDLE", bundlePath().c_str(), 1);
        platform::Bundle::reload();
        writeSettings();
        defaults = std::make_unique<platform::UserDefaults>(defaultsPath());
        keychain = std::make_unique<platform::Keychain>(home / "Keychain");
        sdk::SdkStorage::use(defaults.get(), keychain.get());
        sdk::ShareVale::distroyInstance();
    }

    void TearDown() override {
        sdk::ShareVale::distroyInstance();
        sdk::SdkStorage::use(nullptr, nullptr);
        platform::Settings::clearOverrides();
        if (savedBundle.empty())
            unsetenv("VELMO_BUNDLE");
        else
            setenv("VELMO_BUNDLE", savedBundle.c_str(), 1);
        platform::Bundle::reload();
        platform::Settings::reload();
    }

    // Back to a fresh world within one test (for a table of cases).
    void restart() {
        TearDown();
        defaults.reset();
        keychain.reset();
        for (const auto& entry : std::filesystem::directory_iterator(home.path()))
            std::filesystem::remove_all(entry.path());
        SetUp();
    }

    std::string bundlePath() const { return home / "bundle"; }
    std::string defaultsPath() const { return home / "prefs.json"; }

    // Writes settings.json from `settings` and reads it again.
    void writeSettings() {
        std::string json = platform::Value(settings).toJson();
        ASSERT_TRUE(platform::writeFileAtomically(bundlePath() + "/settings.json", json.data(), json.size()));
        platform::Settings::reload();
    }
    void setSetting(const std::string& key, platform::Value value) {
        settings.insert_or_assign(key, std::move(value));
        writeSettings();
    }
    // A file in the bundle (folders made as needed).
    void writeBundleFile(const std::string& relative, const std::string& bytes) {
        std::string path = bundlePath() + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(platform::writeFileAtomically(path, bytes.data(), bytes.size()));
    }

    TempDir home;
    platform::Value::Dictionary settings;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::Keychain> keychain;

private:
    std::string savedBundle;
};

}  // namespace velmo::test
