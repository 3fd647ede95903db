#pragma once
// A fresh folder under the system temp folder for one test, removed with everything in it, and a
// reader of whole files for checking what code wrote.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velmo::test {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmo-test-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        dir = made ? made : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing "/".
    const std::string& path() const { return dir; }
    std::string operator/(const std::string& rel) const { return dir + "/" + rel; }

private:
    std::string dir;
};

// The whole content of a file, read without the code under test; empty when it cannot be read.
inline std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace velmo::test
