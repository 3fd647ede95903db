#pragma once
// A fresh folder under the system temp folder for one test, removed with everything in it.

#include <cstdlib>
#include <filesystem>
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

}  // namespace velmo::test
