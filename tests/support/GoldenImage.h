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

}  // namespace velmo::test
