#include "platform/foundation/JsonDocument.h"

#include <rapidjson/error/en.h>

#include <utility>
#include <vector>

namespace velmo::platform {

namespace {

// True when no value lies deeper than `limit` below the root (the root is at depth 0). A walk
// with its own stack: the document may be as deep as the text allowed the parser to make it.
bool nestsWithin(const rapidjson::Value& root, int limit) {
    std::vector<std::pair<const rapidjson::Value*, int>> pending;
    if (root.IsArray() || root.IsObject())
        pending.emplace_back(&root, 0);
    auto visit = [&](const rapidjson::Value& child, int depth) {
        if (depth > limit)
            return false;
        if (child.IsArray() || child.IsObject())
            pending.emplace_back(&child, depth);
        return true;
    };
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (value->IsArray()) {
            for (const auto& item : value->GetArray())
                if (!visit(item, depth + 1))
                    return false;
        } else {
            for (const auto& member : value->GetObject())
                if (!visit(member.value, depth + 1))
                    return false;
        }
    }
    return true;
}

}  // namespace

bool parseJsonDocument(std::string_view text, rapidjson::Document& document, std::string* error) {
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError()) {
        if (error)
            *error = "not JSON at byte " + std::to_string(document.GetErrorOffset()) + ": " +
                     rapidjson::GetParseError_En(document.GetParseError());
        document.SetNull();
        return false;
    }
    if (!nestsWithin(document, kMaxJsonDepth)) {
        if (error)
            *error = "nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        document.SetNull();
        return false;
    }
    return true;
}

}  // namespace velmo::platform
