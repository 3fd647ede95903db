#include <cstdio>
#include <cstdlib>
#include <string>

#include <rapidjson/document.h>

#include "app/host/Hosts.h"
#include "runtime/core/FileHelpers.h"

namespace velmo::host {

namespace {

// A game folder's velmo.json: {"entryScript": "main.js", "options": {"key": "value", ...}}. The
// entry script is taken relative to the folder; the command line's own options win.
bool readGameFolder(HostOptions& options, std::string& error) {
    std::string folder = options.sampleFolder;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    ByteBuffer text = readWholeFile(folder + "/velmo.json");
    if (!text.data()) {
        error = "no velmo.json in " + folder;
        return false;
    }
    rapidjson::Document doc;
    doc.Parse(reinterpret_cast<const char*>(text.data()), text.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        error = folder + "/velmo.json is not a JSON object";
        return false;
    }
    if (options.entryScript.empty() && doc.HasMember("entryScript") && doc["entryScript"].IsString())
        options.entryScript = folder + "/" + doc["entryScript"].GetString();
    if (doc.HasMember("options") && doc["options"].IsObject()) {
        std::vector<std::pair<std::string, std::string>> fromFile;
        for (const auto& member : doc["options"].GetObject()) {
            if (!member.value.IsString()) {
                error = folder + "/velmo.json: option values are strings";
                return false;
            }
            fromFile.emplace_back(member.name.GetString(), member.value.GetString());
        }
        fromFile.insert(fromFile.end(), options.options.begin(), options.options.end());
        options.options = std::move(fromFile);
    }
    return true;
}

}  // namespace

int UIApplicationMain(int argc, char** argv, const ApplicationDelegateFactory& makeDelegate) {
    HostOptions options;
    std::string error;
    if (!parseHostOptions(argc, argv, options, error)) {
        fprintf(stderr, "velmo: %s\n%s", error.c_str(), hostUsage());
        return 2;
    }
    if (options.printVersion) {
        printf("velmo %s\n", VELMO_VERSION);
        return 0;
    }
    if (!options.sampleFolder.empty() && !readGameFolder(options, error)) {
        fprintf(stderr, "velmo: %s\n", error.c_str());
        return 2;
    }
    // Test runs step their own clock: headless only.
    if (!options.jsTests.empty() && options.kind == HostOptions::Kind::Desktop) {
        fprintf(stderr, "velmo: --js-test runs headless\n");
        return 2;
    }
    const char* display = getenv("DISPLAY");
    bool desktop = options.kind == HostOptions::Kind::Desktop ||
                   (options.kind == HostOptions::Kind::Automatic && options.jsTests.empty() && display &&
                    *display);
    if (desktop) {
        if (options.scale == 0)
            options.scale = 1;
        return runDesktop(options, makeDelegate);
    }
    if (options.scale == 0)
        options.scale = 2;
    return runHeadless(options, makeDelegate);
}

}  // namespace velmo::host
