#pragma once
// Compares a picture drawn here (premultiplied, as GL holds it) with a reference a browser's
// canvas drew of the same calls (straight alpha, as its PNG holds it). Antialiasing differs
// between the two, so a per-channel tolerance applies everywhere and pixels beyond it are
// counted apart when they lie on an edge of the reference; a shape missing, misplaced, wrongly
// filled or wrongly blended shows as differing pixels inside flat areas.

#include "HeadlessGL.h"

namespace velmo::test {

struct PictureComparison {
    int differing = 0;  // beyond the tolerance
    int offEdge = 0;    // of those, away from the reference's edges
    int worst = 0;
    int firstOffEdgeX = -1, firstOffEdgeY = -1;
};

// `diff` gets the reference dimmed, with differing pixels orange on edges and blue elsewhere.
// A pixel is on an edge when its 3 x 3 neighbourhood in the reference spans more than
// `edgeContrast` in a channel.
PictureComparison comparePictures(const Picture& ours, Picture reference, Picture& diff,
                                  int tolerance, int edgeContrast);

}  // namespace velmo::test
