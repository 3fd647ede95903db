#pragma once
// The transcript the program writes with --transcript (one JSON object a line: frame, op, name,
// value), read back for a test: the log lines, the shell's messages both ways and the host's
// steps, in order.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace velmo::test {

struct TranscriptEntry {
    int frame = -1;  // -1 before the first frame
    std::string op, name, value;
};

class ProgramTranscript {
public:
    std::vector<TranscriptEntry> entries;

    void read(const std::string& path) {
        entries.clear();
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            platform::Value v;
            EXPECT_TRUE(platform::Value::fromJson(line, v)) << line;
            if (!v.dictionary())
                continue;
            const platform::Value::Dictionary& d = *v.dictionary();
            TranscriptEntry entry;
            auto text = [&](const char* key) {
                auto it = d.find(key);
                return it == d.end() ? std::string() : it->second.asString();
            };
            if (auto it = d.find("frame"); it != d.end())
                entry.frame = int(it->second.asInteger());
            entry.op = text("op");
            entry.name = text("name");
            entry.value = text("value");
            entries.push_back(std::move(entry));
        }
    }

    size_t size() const { return entries.size(); }
    // Index of the first entry at or after `from` that matches (a log line holding `name`, or
    // another op's entry named `name`); size() when none.
    size_t find(const std::string& op, const std::string& name, size_t from = 0) const {
        for (size_t i = from; i < entries.size(); ++i) {
            const TranscriptEntry& e = entries[i];
            if (e.op == op && (op == "log" ? e.value.find(name) != std::string::npos : e.name == name))
                return i;
        }
        return entries.size();
    }
    size_t count(const std::string& op, const std::string& name) const {
        size_t n = 0;
        for (size_t i = find(op, name); i < entries.size(); i = find(op, name, i + 1))
            ++n;
        return n;
    }
    // The values of the entries of one op and name, in order.
    std::vector<std::string> values(const std::string& op, const std::string& name) const {
        std::vector<std::string> out;
        for (size_t i = find(op, name); i < entries.size(); i = find(op, name, i + 1))
            out.push_back(entries[i].value);
        return out;
    }
};

}  // namespace velmo::test
