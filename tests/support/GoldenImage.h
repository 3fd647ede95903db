#pragma once
// Compares a picture with a small golden PNG under tests/golden/, channel by channel within a
// stated tolerance. A failing compare writes the actual picture and a diff picture (differing
// pixels red, those allowed on edges yellow, over a dimmed copy of the golden) next to the build's
// test output and names them.
// With VELMO_UPDATE_GOLDENS=1 in the environment the golden is (re)written from the picture
// instead: look at it before committing it.

#include <gtest/gtest.h>

#include <string>

#include "HeadlessGL.h"

namespace velmo::test {

// Loads an 8-bit RGBA PNG; false when the file is missing or not a picture.
bool loadPNG(const std::string& path, Picture& picture);

// `name` is the golden's file name under tests/golden/ (e.g. "drawing_buffer_flip.png");
// `tolerance` the largest difference allowed in any channel of any pixel. With `edgeShare` above
// 0 (0.005 for 0.5 %), up to that share of all pixels may differ by more, provided each lies on
// an edge of the golden (one of its eight neighbours differs from it by more than the
// tolerance): another rasteriser covers the pixels of a slanted or clipped edge differently.
::testing::AssertionResult matchesGolden(const Picture& actual, const std::string& name,
                                         int tolerance, double edgeShare = 0);

// The same compare with a picture another program drew (tests/tools makes them): it is never
// rewritten from ours, VELMO_UPDATE_GOLDENS or not.
::testing::AssertionResult matchesReference(const Picture& actual, const std::string& name,
                                            int tolerance, double edgeShare);

// A frame of the whole program against a frame a browser drew of the same page (tests/tools makes
// them; never rewritten from ours). The browser's rasteriser and fonts differ from ours, so the
// frame passes by either measure over the colour channels: a peak signal-to-noise ratio of at
// least `minPsnr` dB, or at most `share` (0.01 for 1 %) of all pixels beyond `tolerance` in some
// channel. Both figures are in the result's message.
::testing::AssertionResult matchesBrowserFrame(const Picture& actual, const std::string& name,
                                               double minPsnr, int tolerance, double share);

}  // namespace velmo::test
