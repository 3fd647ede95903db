// velmo_icon_painter <table.json> <folder>: the build step that draws the SDK's flat icons.

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/icons/IconPainter.h"

// Exits with 2 on wrong arguments, and with 1 when the table cannot be read or a row fails, naming
// the table's path in the message.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmo_icon_painter <table.json> <folder>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened leaves `in` failed, so it is reported here.
    if (!in) {
        std::fprintf(stderr, "velmo_icon_painter: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string error;
    if (!velmo::app::paintIconTable(text.str(), argv[2], error)) {
        std::fprintf(stderr, "velmo_icon_painter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
