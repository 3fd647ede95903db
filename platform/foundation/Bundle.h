#pragma once
// Stands for NSBundle's main bundle: the read-only folder of resources shipped with the
// application (loading image, SDK images, configuration files, fonts, the settings file). The
// repository keeps it under app/bundle/ and the build copies it beside the program as
// "bundle/". The path is that folder beside /proc/self/exe, unless the environment variable
// VELMO_BUNDLE names another one (tests point it at a fixture). Only the resource path is kept:
// there is no localisation lookup and no code in the bundle.

#include <string>

namespace velmo::platform {

class Bundle {
public:
    // The bundle folder, absolute, without a trailing "/"; empty when no folder can be found.
    static std::string resourcePath();
    // Reads VELMO_BUNDLE and /proc/self/exe again (for hosts and tests that change them).
    static void reload();
};

}  // namespace velmo::platform
