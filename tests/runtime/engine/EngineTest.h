#pragma once
// A script engine per test, owned by an EngineTestHost, with every log line captured.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "EngineTestHost.h"
#include "platform/foundation/SystemLog.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ValueWords.h"

namespace velmo::test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Options::shared().clear();
        Logger::setLevel(LOG_WARNING);
        platform::setSystemLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override {
        host.reset();
        platform::setSystemLogSink(nullptr);
        Options::shared().clear();
    }

    // Makes the host and builds the script world (options must be set before).
    EngineTestHost& start(int mode = 0, bool debug = false) {
        host = std::make_unique<EngineTestHost>(mode, debug);
        host->init();
        return *host;
    }

    JSGlobalContextRef ctx() const { return host->engine->context(); }

    // Evaluates code that must not throw and answers its completion value as text.
    std::string run(const std::string& code) {
        ScriptValue v = host->engine->evaluateWithResult(code.data(), code.size(), "velmo://test/run.js");
        EXPECT_EQ(v.tag(), kScriptRaw) << "threw: " << code;
        return jsValueToUtf8(ctx(), v.rawWord());
    }

    // Log lines containing the text.
    size_t linesWith(std::string_view text) const {
        size_t n = 0;
        for (const auto& line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    // The text of log lines after ":<thread>:" (the level name and the message).
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : lines) {
            size_t second = line.find(':', 1);
            out.push_back(second == std::string::npos ? line : line.substr(second + 1));
        }
        return out;
    }

    std::unique_ptr<EngineTestHost> host;
    std::vector<std::string> lines;
};

}  // namespace velmo::test
