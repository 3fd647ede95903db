// velmo: the program. Until the player lands it prints its version and the options it was given
// (--option key=value, repeatable).

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"

int main(int argc, char** argv) {
    velmo::Options& options = velmo::Options::shared();
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--option") == 0 && i + 1 < argc) {
            std::string kv = argv[++i];
            size_t eq = kv.find('=');
            if (eq == std::string::npos) {
                fprintf(stderr, "velmo: --option wants key=value, got \"%s\"\n", kv.c_str());
                return 2;
            }
            options.set(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (strcmp(argv[i], "--version") == 0) {
            printf("velmo %s\n", VELMO_VERSION);
            return 0;
        } else {
            fprintf(stderr, "usage: velmo [--version] [--option key=value]...\n");
            return 2;
        }
    }
    printf("velmo %s (the player is not built yet: this build only prints its options)\n",
           VELMO_VERSION);
    std::map<std::string, std::string> sorted(options.all().begin(), options.all().end());
    for (auto& [key, value] : sorted)
        printf("  %s = %s\n", key.c_str(), velmo::Options::isSecret(key) ? "(secret)" : value.c_str());
    return 0;
}
