// velmo: the program. Until the player lands it prints its version, where its bundle and home
// folders are, and the options and settings it was given (--option key=value and
// --setting key=value, both repeatable).

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Settings.h"
#include "runtime/core/Options.h"

namespace {

bool splitKeyValue(const char* flag, const char* text, std::string& key, std::string& value) {
    const char* eq = strchr(text, '=');
    if (!eq || eq == text) {
        fprintf(stderr, "velmo: %s wants key=value, got \"%s\"\n", flag, text);
        return false;
    }
    key.assign(text, size_t(eq - text));
    value.assign(eq + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    velmo::Options& options = velmo::Options::shared();
    for (int i = 1; i < argc; ++i) {
        std::string key, value;
        if ((strcmp(argv[i], "--option") == 0 || strcmp(argv[i], "--setting") == 0) && i + 1 < argc) {
            const char* flag = argv[i++];
            if (!splitKeyValue(flag, argv[i], key, value))
                return 2;
            if (strcmp(flag, "--option") == 0)
                options.set(key, value);
            else
                velmo::platform::Settings::override(key, value);
        } else if (strcmp(argv[i], "--version") == 0) {
            printf("velmo %s\n", VELMO_VERSION);
            return 0;
        } else {
            fprintf(stderr, "usage: velmo [--version] [--option key=value]... [--setting key=value]...\n");
            return 2;
        }
    }
    printf("velmo %s (the player is not built yet: this build only prints its configuration)\n", VELMO_VERSION);
    printf("bundle: %s\n", velmo::platform::Bundle::resourcePath().c_str());
    printf("home:   %s\n", velmo::platform::AppFolders::home().c_str());
    printf("options:\n");
    std::map<std::string, std::string> sorted(options.all().begin(), options.all().end());
    for (auto& [key, value] : sorted)
        printf("  %s = %s\n", key.c_str(), velmo::Options::isSecret(key) ? "(secret)" : value.c_str());
    printf("settings:\n");
    for (const char* key : {"CFBundleName", "CFBundleIdentifier", "CFBundleShortVersionString", "CFBundleVersion"})
        printf("  %s = %s\n", key, velmo::platform::Settings::getString(key, "(none)").c_str());
    return 0;
}
