#pragma once
// The build step that draws the SDK's flat icons: one table (JSON) of rows, each an image's name,
// its size in points and scale (2 unless given: the file is then "name@2x.png", which a look-up
// of the plain name finds, so that the picture stands at its size in points), and the shapes
// drawn on a clear ground in order:
//     {"name": "Qx_nav_back.png", "size": [24, 24], "scale": 2, "shapes": [
//        {"line": [15, 4, 7, 12], "stroke": "#333333", "width": 2},
//        {"rect": [x, y, w, h], "fill": "#RRGGBB"}, {"roundRect": [x, y, w, h], "radius": 4, "stroke": "#…"},
//        {"circle": [cx, cy, r], "fill": "#RRGGBBAA"},
//        {"text": "支", "rect": [x, y, w, h], "size": 14, "color": "#FFFFFF", "bold": true}]}
// Colours are "#RRGGBB" or "#RRGGBBAA". Screen issues add rows; the pictures are ours alone.
// A row that cannot be drawn as written (a missing or ill-typed field, an unknown shape, a bad
// colour, a size out of range, a name that is no plain ".png" file name, a name used twice)
// fails the whole step with a message naming the row.

#include <string>

namespace velmo::app {

// Draws every row of the table into `folder` as PNG files. False, with `error` naming the row
// and the reason, when any row is bad (nothing is promised about files already written then).
bool paintIconTable(const std::string& tableJson, const std::string& folder, std::string& error);

}  // namespace velmo::app
