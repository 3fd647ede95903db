// The conversion between the runtime's straight RGBA bytes and the drawing's premultiplied words.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/uikit/PremultipliedPixels.h"

namespace velmo::test {
namespace {

using namespace platform;

TEST(PremultipliedPixelsTest, WordsHoldPremultipliedAlphaRedGreenBlueFromTheHighByte) {
    const uint8_t rgba[] = {255, 0, 0, 128, 10, 20, 30, 255, 200, 100, 50, 0};
    uint32_t words[3];
    EXPECT_FALSE(premultiplyRGBA(rgba, words, 3));
    EXPECT_EQ(words[0], 0x80800000u) << "red at alpha 128 keeps 128 of its 255";
    EXPECT_EQ(words[1], 0xff0a141eu);
    EXPECT_EQ(words[2], 0x00000000u) << "nothing of a colour is left at alpha 0";
    EXPECT_TRUE(premultiplyRGBA(rgba + 4, words, 1)) << "one opaque pixel";
}

TEST(PremultipliedPixelsTest, RoundTripIsExactWhenOpaqueAndWithinTheStatedBoundOtherwise) {
    // Every colour level at every alpha, in one row; opaque runs on both sides of translucent
    // pixels and a length that is no multiple of the block size take both paths of the loops.
    std::vector<uint8_t> rgba;
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            rgba.insert(rgba.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c / 2), uint8_t(a)});
    for (int i = 0; i < 21; ++i)
        rgba.insert(rgba.end(), {uint8_t(i), 7, 9, 255});
    size_t pixels = rgba.size() / 4;

    std::vector<uint32_t> words(pixels);
    EXPECT_FALSE(premultiplyRGBA(rgba.data(), words.data(), pixels));
    std::vector<uint8_t> back(rgba.size());
    unpremultiplyToRGBA(words.data(), back.data(), pixels);

    for (size_t p = 0; p < pixels; ++p) {
        int a = rgba[p * 4 + 3];
        ASSERT_EQ(back[p * 4 + 3], a) << "pixel " << p;
        double bound = a == 255 ? 0 : a == 0 ? 0 : 127.5 / a + 0.5;
        for (int c = 0; c < 3; ++c) {
            int expected = a == 0 ? 0 : rgba[p * 4 + c];
            ASSERT_LE(std::abs(int(back[p * 4 + c]) - expected), bound)
                << "pixel " << p << " channel " << c << " alpha " << a;
        }
    }

    // The same conversions in place give the same results.
    std::vector<uint8_t> inPlace = rgba;
    premultiplyRGBA(inPlace.data(), reinterpret_cast<uint32_t*>(inPlace.data()), pixels);
    EXPECT_EQ(memcmp(inPlace.data(), words.data(), rgba.size()), 0);
    unpremultiplyToRGBA(reinterpret_cast<const uint32_t*>(inPlace.data()), inPlace.data(), pixels);
    EXPECT_EQ(inPlace, back);
}

TEST(PremultipliedPixelsTest, ColoursBeyondTheirAlphaAreClampedWhenUnpremultiplied) {
    // A premultiplied word whose colours exceed its alpha is not valid, but a picture from elsewhere
    // may hold one.
    const uint32_t word = 0x40ff8000u;
    uint8_t rgba[4];
    unpremultiplyToRGBA(&word, rgba, 1);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[3], 0x40);
}

TEST(PremultipliedPixelsTest, BlendingOverTheScreenMatchesSourceOver) {
    // Source words (premultiplied) over straight destination bytes, opaque and not: within one
    // step of source-over computed in floating point; clear sources leave the pixel alone.
    const uint32_t sources[] = {0x00000000u, 0xffff0000u, 0x80400020u, 0x66000000u, 0x01010101u, 0xfe7f7f7fu};
    const uint8_t destinations[][4] = {{10, 200, 30, 255}, {0, 0, 0, 255}, {255, 255, 255, 255},
                                       {90, 40, 200, 128}, {5, 6, 7, 0}};
    for (uint32_t word : sources) {
        for (const auto& d : destinations) {
            uint8_t out[4] = {d[0], d[1], d[2], d[3]};
            blendPremultipliedOverRGBA(&word, out, 1);
            double a = (word >> 24) / 255.0, da = d[3] / 255.0;
            double oa = a + da * (1 - a);
            EXPECT_NEAR(out[3], oa * 255, 1) << std::hex << word;
            // Over a pixel that is not opaque the result is rounded twice (premultiplied, then back).
            double tolerance = d[3] == 255 ? 1.01 : 1.5;
            for (int c = 0; c < 3; ++c) {
                double source = ((word >> (16 - 8 * c)) & 0xff) / 255.0;
                double expected = word == 0 ? d[c] : oa > 0 ? (source + d[c] / 255.0 * da * (1 - a)) / oa * 255 : 0;
                EXPECT_NEAR(out[c], expected, tolerance) << std::hex << word << " over " << int(d[c]) << " channel " << c;
            }
        }
    }
}

TEST(PremultipliedPixelsTest, BlendingARunEqualsBlendingEachPixelAlone) {
    // Runs take the block paths (clear blocks, blocks over opaque pixels, mixed blocks, a short
    // tail); every pixel must come out as the one-pixel blend makes it.
    const uint32_t sources[] = {0x00000000u, 0xffff0000u, 0x80400020u, 0x66000000u,
                                0x01010101u, 0xfe7f7f7fu, 0xff123456u, 0x40102030u};
    const uint8_t screens[][4] = {{10, 200, 30, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {90, 40, 200, 128}};
    for (size_t pixels : {size_t(3), size_t(4), size_t(16), size_t(37)}) {
        for (bool opaqueScreen : {true, false}) {
            std::vector<uint32_t> words(pixels);
            std::vector<uint8_t> run(pixels * 4), alone(pixels * 4);
            for (size_t i = 0; i < pixels; ++i) {
                // Every third block clear, the others a mix of looks.
                words[i] = (i / 4) % 3 == 2 ? 0 : sources[(i * 5) % std::size(sources)];
                const uint8_t* screen = screens[opaqueScreen ? i % 3 : i % 4];
                std::copy(screen, screen + 4, &run[i * 4]);
            }
            alone = run;
            blendPremultipliedOverRGBA(words.data(), run.data(), pixels);
            for (size_t i = 0; i < pixels; ++i)
                blendPremultipliedOverRGBA(&words[i], &alone[i * 4], 1);
            EXPECT_EQ(run, alone) << pixels << " pixels, opaque screen " << opaqueScreen;
        }
    }
}

// The vector ways (eight pixels where the processor has AVX2, four otherwise) give the screen the
// same bytes as one pixel at a time: every premultiplied colour at every alpha over every level of
// an opaque screen, and runs mixing clear words (some with colour bits), opaque and translucent
// screen pixels, in blocks cut at every offset.
TEST(PremultipliedPixelsTest, EveryBlendWidthGivesTheSameBytes) {
    std::vector<uint32_t> words;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c <= a; ++c)
            words.push_back(a << 24 | c << 16 | (a - c) << 8 | c / 2);
    const BlendWidth widths[] = {BlendWidth::Widest, BlendWidth::Four};
    for (int level = 0; level < 256; ++level) {
        std::vector<uint8_t> one(words.size() * 4);
        for (size_t i = 0; i < one.size(); ++i)
            one[i] = i % 4 == 3 ? 255 : uint8_t(level + i % 4 * 85);
        std::vector<uint8_t> screen = one;
        blendPremultipliedOverRGBA(words.data(), one.data(), words.size(), BlendWidth::One);
        for (BlendWidth width : widths) {
            std::vector<uint8_t> wide = screen;
            blendPremultipliedOverRGBA(words.data(), wide.data(), words.size(), width);
            ASSERT_EQ(wide, one) << "screen level " << level << " width " << int(width);
        }
    }

    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    constexpr size_t kPixels = 203;
    std::vector<uint32_t> mixed(kPixels);
    std::vector<uint8_t> screen(kPixels * 4);
    for (size_t i = 0; i < kPixels; ++i) {
        uint32_t a = (i / 8) % 4 == 1 ? 0 : (i / 8) % 4 == 2 ? 255 : next() >> 24;
        uint32_t c = a ? (next() >> 8) % (a + 1) : (next() >> 8) & 0xffffff;  // clear words keep colour bits
        mixed[i] = a << 24 | (a ? c << 16 | c / 3 << 8 | c / 5 : c);
        for (int k = 0; k < 3; ++k)
            screen[i * 4 + k] = uint8_t(next() >> 24);
        screen[i * 4 + 3] = (i / 12) % 3 == 0 ? uint8_t(next() >> 24) : 255;
    }
    for (size_t offset = 0; offset < 8; ++offset) {
        std::vector<uint8_t> one = screen;
        blendPremultipliedOverRGBA(mixed.data() + offset, one.data() + offset * 4, kPixels - offset, BlendWidth::One);
        for (BlendWidth width : widths) {
            std::vector<uint8_t> wide = screen;
            blendPremultipliedOverRGBA(mixed.data() + offset, wide.data() + offset * 4, kPixels - offset, width);
            EXPECT_EQ(wide, one) << "offset " << offset << " width " << int(width);
        }
    }
}

// One word over a run (a plain colour) gives the bytes that many copies of it give one pixel at a
// time, at every width: every alpha, a clear word with colour bits, over opaque and translucent
// screen pixels, in runs cut at every offset of a block.
TEST(PremultipliedPixelsTest, APlainWordBlendsAsARunOfItsCopies) {
    std::vector<uint32_t> words{0x00123456u};
    for (uint32_t a = 1; a < 256; ++a)
        words.push_back(a << 24 | (a * 7 % (a + 1)) << 16 | (a / 2) << 8 | (a - a / 3));
    constexpr size_t kPixels = 45;
    uint32_t seed = 3;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    std::vector<uint8_t> screen(kPixels * 4);
    for (size_t i = 0; i < kPixels; ++i) {
        for (int k = 0; k < 3; ++k)
            screen[i * 4 + k] = uint8_t(next() >> 24);
        screen[i * 4 + 3] = (i / 10) % 3 == 1 ? uint8_t(next() >> 24) : 255;
    }
    for (uint32_t word : words) {
        std::vector<uint32_t> copies(kPixels, word);
        for (size_t offset = 0; offset < 8; ++offset) {
            std::vector<uint8_t> one = screen;
            blendPremultipliedOverRGBA(copies.data(), one.data() + offset * 4, kPixels - offset, BlendWidth::One);
            for (BlendWidth width : {BlendWidth::Widest, BlendWidth::Four, BlendWidth::One}) {
                std::vector<uint8_t> plain = screen;
                blendWordOverRGBA(word, plain.data() + offset * 4, kPixels - offset, width);
                ASSERT_EQ(plain, one) << std::hex << word << std::dec << " offset " << offset << " width " << int(width);
            }
        }
    }
}

// A window blends only the spans its views drew on: those spans give the screen exactly what
// blending the whole picture gives, and skip rows and edges that are clear (a clear word with
// colour bits left, which the blend ignores, counts as clear).
TEST(PremultipliedPixelsTest, BlendingTheCoveredSpansEqualsBlendingTheWholePicture) {
    constexpr int kW = 7, kH = 5;
    std::vector<uint32_t> argb(kW * kH, 0);
    argb[1 * kW + 2] = 0xff102030u;
    argb[1 * kW + 5] = 0x80402010u;
    argb[3 * kW + 0] = 0x01010101u;
    argb[3 * kW + 6] = 0x00ffffffu;  // alpha 0: clear
    argb[4 * kW + 6] = 0x40404040u;
    std::vector<CoveredSpan> spans = findCoveredSpans(argb.data(), kW, kH);
    EXPECT_EQ(spans, (std::vector<CoveredSpan>{{1, 2, 6}, {3, 0, 1}, {4, 6, 7}}));
    EXPECT_TRUE(findCoveredSpans(std::vector<uint32_t>(kW * kH, 0).data(), kW, kH).empty());

    for (uint8_t alpha : {uint8_t(255), uint8_t(90)}) {
        std::vector<uint8_t> whole(kW * kH * 4), spanned;
        for (size_t i = 0; i < whole.size(); ++i)
            whole[i] = i % 4 == 3 ? alpha : uint8_t(i * 7);
        spanned = whole;
        blendPremultipliedOverRGBA(argb.data(), whole.data(), argb.size());
        composeCoveredOverRGBA({{argb.data(), &spans}}, spanned.data(), kW);
        EXPECT_EQ(spanned, whole) << int(alpha);
    }

    // Every alpha over every kind of screen pixel, in rows long enough for the vector loop.
    constexpr int kLong = 67;
    std::vector<uint32_t> words(kLong * 4);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (size_t i = 0; i < words.size(); ++i) {
        uint32_t a = i < 256 ? uint32_t(i) : next() >> 24;
        uint32_t r = a ? (next() >> 8) % (a + 1) : 0, g = a ? (next() >> 8) % (a + 1) : 0,
                 b = a ? (next() >> 8) % (a + 1) : 0;
        words[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    words[5] = 0x00123456u;  // clear with colour bits
    for (uint8_t alpha : {uint8_t(255), uint8_t(200)}) {
        std::vector<uint8_t> whole(words.size() * 4);
        for (size_t i = 0; i < whole.size(); ++i)
            whole[i] = i % 4 == 3 ? alpha : uint8_t(next() >> 24);
        std::vector<uint8_t> spanned = whole;
        blendPremultipliedOverRGBA(words.data(), whole.data(), words.size());
        std::vector<CoveredSpan> longSpans = findCoveredSpans(words.data(), kLong, 4);
        composeCoveredOverRGBA({{words.data(), &longSpans}}, spanned.data(), kLong);
        EXPECT_EQ(spanned, whole) << int(alpha);
    }
}

// A long run of one colour (a view's background) is a span of its own carrying its word, cut to
// whole blocks of eight from the row's first covered pixel, so the spans around it start on a
// block too; short runs, runs of clear words and the pieces between stay spans without a word.
// Blending the spans still gives what blending the whole picture gives.
TEST(PremultipliedPixelsTest, LongRunsOfOneColourAreSpansOfTheirOwn) {
    constexpr int kW = 48, kH = 5;
    constexpr uint32_t kRed = 0x40400000u, kGrey = 0x80404040u;
    std::vector<uint32_t> argb(kW * kH, 0);
    auto fill = [&](int row, int first, int end, uint32_t word) {
        std::fill(argb.begin() + row * kW + first, argb.begin() + row * kW + end, word);
    };
    // Row 0: text, the background from pixel 5 to 40, text again; its run cut to 10..34.
    fill(0, 2, 5, 0xff102030u);
    fill(0, 5, 40, kRed);
    fill(0, 40, 43, 0xc0a08060u);
    fill(1, 0, 15, kRed);  // too short once cut to blocks
    fill(2, 0, kW, kRed);  // the whole row
    fill(3, 0, 2, 0x20101010u);  // clear words with colour bits between two covered pixels
    fill(3, 2, 32, 0x00ffffffu);
    fill(3, 32, 34, 0x20101010u);
    fill(4, 0, 20, kRed);  // two colours side by side
    fill(4, 20, kW, kGrey);
    std::vector<CoveredSpan> spans = findCoveredSpans(argb.data(), kW, kH);
    EXPECT_EQ(spans, (std::vector<CoveredSpan>{{0, 2, 10},
                                               {0, 10, 34, kRed},
                                               {0, 34, 43},
                                               {1, 0, 15},
                                               {2, 0, kW, kRed},
                                               {3, 0, 34},
                                               {4, 0, 16, kRed},
                                               {4, 16, 24},
                                               {4, 24, kW, kGrey}}));

    uint32_t seed = 5;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (bool opaque : {true, false}) {
        std::vector<uint8_t> whole(kW * kH * 4);
        for (size_t i = 0; i < whole.size(); ++i)
            whole[i] = uint8_t(next() >> 24);
        for (size_t i = 0; i < whole.size(); i += 4)
            if (opaque || i / 4 % 9 < 5)
                whole[i + 3] = 255;  // else some translucent pixels in most blocks
        std::vector<uint8_t> spanned = whole;
        blendPremultipliedOverRGBA(argb.data(), whole.data(), argb.size(), BlendWidth::One);
        composeCoveredOverRGBA({{argb.data(), &spans}}, spanned.data(), kW);
        EXPECT_EQ(spanned, whole) << "opaque screen " << opaque;
    }
}

// Windows over the game's picture as the hosts compose them: the game's picture with the windows'
// spans blended gives what the whole copy and each window's whole blend give, back to front,
// whichever rows the windows share, skip or leave for the copy alone.
TEST(PremultipliedPixelsTest, ComposingOverTheGamePictureEqualsCopyThenBlend) {
    constexpr int kW = 9, kH = 8;
    uint32_t seed = 99;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    // A back window covering rows 1, 2 and 6; a front one over rows 2, 3 and 7 (row 2 shared).
    std::vector<uint32_t> back(kW * kH, 0), front(kW * kH, 0);
    auto paint = [&](std::vector<uint32_t>& words, int row, int first, int end) {
        for (int x = first; x < end; ++x) {
            uint32_t a = next() >> 24, r = a ? (next() >> 8) % (a + 1) : 0;
            words[size_t(row * kW + x)] = (a << 24) | (r << 16) | (r / 2 << 8) | (r / 3);
        }
    };
    paint(back, 1, 0, 9);
    paint(back, 2, 2, 6);
    paint(back, 6, 4, 5);
    paint(front, 2, 3, 9);
    paint(front, 3, 0, 2);
    paint(front, 7, 1, 8);
    std::vector<CoveredSpan> backSpans = findCoveredSpans(back.data(), kW, kH);
    std::vector<CoveredSpan> frontSpans = findCoveredSpans(front.data(), kW, kH);
    for (uint8_t alpha : {uint8_t(255), uint8_t(70)}) {
        std::vector<uint8_t> game(kW * kH * 4);
        for (size_t i = 0; i < game.size(); ++i)
            game[i] = i % 4 == 3 ? alpha : uint8_t(next() >> 24);
        std::vector<uint8_t> expected = game;
        blendPremultipliedOverRGBA(back.data(), expected.data(), back.size());
        blendPremultipliedOverRGBA(front.data(), expected.data(), front.size());
        std::vector<uint8_t> screen = game;  // the hosts' copy of the game's picture
        composeCoveredOverRGBA({{back.data(), &backSpans}, {front.data(), &frontSpans}}, screen.data(), kW);
        EXPECT_EQ(screen, expected) << int(alpha);
        // No window: the copy alone.
        std::vector<uint8_t> copied = game;
        composeCoveredOverRGBA({}, copied.data(), kW);
        EXPECT_EQ(copied, game);
    }
}

}  // namespace
}  // namespace velmo::test
