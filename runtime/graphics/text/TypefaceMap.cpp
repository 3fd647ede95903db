#include "runtime/graphics/text/TypefaceMap.h"

#include "platform/text/FontRegistry.h"

namespace velmo {

namespace {

struct TypefaceRow {
    const char* name;
    bool ignoreCase;
    const char* becomes;
};

// The first matching row wins. "\5b8b\4f53" is the text itself (a CSS escape of 宋体 that
// games leave unescaped).
constexpr TypefaceRow kTypefaceMap[] = {
    {"ms mingliu", true, "Songti TC"},
    {"\\5b8b\\4f53", true, "Songti SC"},
    {"微软雅黑", false, "PingFang SC"},
    {"微軟正黑體", false, "PingFang TC"},
    {"微軟新細明體", false, "Songti TC"},
    {"microsoft jhenghei", true, "PingFang TC"},
    {"宋体", false, "Songti SC"},
    {"黑体", false, "PingFang SC"},
    {"simsun", true, "Songti SC"},
};

}  // namespace

std::string mapTypeface(const std::string& name) {
    for (const TypefaceRow& row : kTypefaceMap) {
        if (row.ignoreCase ? platform::sameFontName(name, row.name) : name == row.name)
            return row.becomes;
    }
    return name;
}

}  // namespace velmo
