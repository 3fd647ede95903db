#pragma once
// The zip packages of the package tests, written once per test program by make_test_zips.py
// (python3's zipfile, plus hand-written forgeries) into a temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestTempDir.h"

namespace velmo::test {

class ZipTestData {
public:
    static const ZipTestData& get() {
        static ZipTestData data;
        return data;
    }
    std::string path(const std::string& name) const { return folder / name; }
    std::vector<uint8_t> bytes(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool ok() const { return made; }
    static constexpr const char* kKey = "velmo-key";

private:
    ZipTestData() {
        const char* source = std::getenv("VELMO_SOURCE_DIR");
        std::string script = std::string(source ? source : ".") + "/tests/support/make_test_zips.py";
        std::string command = "python3 '" + script + "' '" + folder.path() + "'";
        made = std::system(command.c_str()) == 0;
    }
    TempDir folder;
    bool made = false;
};

}  // namespace velmo::test
