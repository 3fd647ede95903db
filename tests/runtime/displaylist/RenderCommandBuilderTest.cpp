// The frame recorder's words and geometry: merging, ranges, colours, texture coordinates, the
// empty frame, list growth and its failure, meshes (fitting, refused), and the overflow restart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "RenderTestSupport.h"

namespace velmo::test {
namespace {

using Words = std::vector<int32_t>;

// Copies the words from 1 up to writePos, skipping word 0, which is the same form the recorded
// executions keep and the expected word lists below use.
Words listWords(const RenderCommandBuilder& builder) {
    return Words(builder.list.words + 1, builder.list.words + builder.list.writePos);
}

// Writes one 10 × 10 quad at the origin that samples a 10 × 10 region of a 100 × 100 texture, then
// draws two triangles of `dataId`. Each call adds 20 vertex words and 6 indices, and the tests
// here count in those units.
void quadOf(RenderCommandBuilder& builder, int32_t dataId) {
    builder.addQuad(false, 0, 0, 10, 10, 0, 0, 10, 10, 100, 100);
    builder.emitDraw(dataId, 0, 2);
}

class BuilderTest : public DisplayListTest {
protected:
    RecordingBuilder builder;
};

TEST_F(BuilderTest, ConsecutiveDrawsOfOneDataMergeAndAnythingBetweenSplitsThem) {
    builder.beginFrame();
    quadOf(builder, 5);
    quadOf(builder, 5);
    builder.flush();
    // The two draws become one. The list is customIndices 0, then vertices 1 41 (two quads of 20
    // words from word 1), then indices 1 13 (twelve indices), then draw 5 4 0, whose triangle
    // count is the sum 2 + 2.
    EXPECT_EQ(listWords(builder), (Words{25, 0, 14, 1, 41, 26, 1, 13, 1, 5, 4, 0}));

    struct Case {
        const char* between;
        std::vector<std::string> expected;
    };
    // Each case puts one thing between two draws of data 5. The expected lines show that the
    // second draw then stays a command of its own instead of growing the first.
    const Case cases[] = {
        {"blend", {"draw 5 2 0", "blend 1", "draw 5 2 0"}},
        {"smoothing", {"draw 5 2 0", "smoothing 5 0", "draw 5 2 0"}},
        {"other data", {"draw 5 2 0", "draw 6 2 0", "draw 5 2 0"}},
        {"filtered draw", {"draw 5 2 0", "drawFiltered 5 2 0 0", "draw 5 2 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        builder.beginFrame();
        quadOf(builder, 5);
        std::string between = c.between;
        if (between == "blend") {
            builder.emitBlend(1);
        } else if (between == "smoothing") {
            builder.emitSmoothing(5, 0);
        } else if (between == "other data") {
            quadOf(builder, 6);
        } else {
            // The filtered draw gets a quad of its own, the same geometry quadOf would give it, so
            // that it has triangles to draw.
            builder.addQuad(false, 0, 0, 10, 10, 0, 0, 10, 10, 100, 100);
            builder.emitDrawFiltered(5, 2, nullptr, 0);
        }
        quadOf(builder, 5);
        builder.flush();
        std::vector<std::string> lines = decodeCommands(builder.list);
        // The first three lines are the index flag and the vertex and index ranges. They are the
        // same in every case, so they are skipped.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), c.expected);
    }
}

TEST_F(BuilderTest, TheQuadAfterAFullRangeOpensANewRangeAndIsNotMergedAcrossIt) {
    builder.beginFrame();
    for (int i = 0; i < 4097; ++i)
        quadOf(builder, 5);
    builder.flush();
    // A range holds 4096 quads. The first range ends at vertex word 1 + 4096 × 20 = 81921 and at
    // index 1 + 4096 × 6 = 24577, and its draw has 8192 triangles. The 4097th quad gets a range
    // and a draw of its own.
    EXPECT_EQ(decodeCommands(builder.list),
              (std::vector<std::string>{"customIndices 0", "vertices 1 81921", "indices 1 24577",
                                        "draw 5 8192 0", "vertices 81921 81941", "indices 24577 24583",
                                        "draw 5 2 0"}));
    // The last quad's indices start again at 0 because they count from the first vertex of their
    // own range.
    const uint16_t* last = builder.indexData.get() + 24577;
    EXPECT_EQ(Words(last, last + 6), (Words{0, 1, 2, 0, 2, 3}));
    // The quad before it is the 4096th of the first range, so its vertices are 4095 × 4 = 16380 to
    // 16383.
    const uint16_t* previous = builder.indexData.get() + 24571;
    EXPECT_EQ(Words(previous, previous + 6), (Words{16380, 16381, 16382, 16380, 16382, 16383}));
}

TEST_F(BuilderTest, VertexColourIsTheTintPremultipliedByTheClampedAlpha) {
    struct Case {
        float alpha;
        uint32_t tint;  // 0x00BBGGRR
        uint8_t rgba[4];
    };
    // Each channel is the tint byte times the alpha clamped to 0..1, rounded to nearest. For alpha
    // 0.25 and tint 0x336699: red is 0x99 = 153 × 0.25 = 38.25 → 38, green is 102 × 0.25 = 25.5 →
    // 26, blue is 51 × 0.25 = 12.75 → 13, and alpha is 255 × 0.25 = 63.75 → 64. An alpha of 0.5
    // gives 127.5 → 128.
    const Case cases[] = {
        {0.5f, 0xFFFFFF, {128, 128, 128, 128}},
        {1.0f, 0xFFFFFF, {255, 255, 255, 255}},
        {1.5f, 0x0000FF, {255, 0, 0, 255}},
        {0.5f, 0x0000FF, {128, 0, 0, 128}},
        // Below 0 draws nothing (it drew opaque, flashing at the end of fades).
        {-0.2f, 0xFFFFFF, {0, 0, 0, 0}},
        {0.0f, 0xFFFFFF, {0, 0, 0, 0}},
        {std::numeric_limits<float>::quiet_NaN(), 0xFFFFFF, {0, 0, 0, 0}},
        {0.25f, 0x336699, {38, 26, 13, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        builder.beginFrame();
        builder.currentState->alpha = c.alpha;
        builder.currentState->tint = c.tint;
        quadOf(builder, 1);
        // All four corners of the quad must carry the same colour.
        for (int corner = 0; corner < 4; ++corner) {
            Vertex v = vertexAt(builder, corner);
            EXPECT_EQ(Words(v.rgba, v.rgba + 4), Words(c.rgba, c.rgba + 4));
        }
    }
}

TEST_F(BuilderTest, QuadCornersAndTextureCoordinates) {
    builder.beginFrame();
    // A corner is placed at its offset plus drawOffsetX and then put through the matrix. The left
    // edge is 2 × (1 + 3) + 5 = 13, the right edge is 2 × (1 + 3 + 60) + 5 = 133, the top is 2 × 0
    // + 7 = 7 and the bottom is 2 × 40 + 7 = 87.
    builder.currentState->matrix = Matrix2D{2, 0, 0, 2, 5, 7};
    builder.drawOffsetX = 1;
    builder.addQuad(false, 10, 20, 30, 40, 3, 0, 60, 40, 100, 200);
    // Texture coordinates are the region divided by the texture size. u runs from 10/100 = 0.1 to
    // (10 + 30)/100 = 0.4, and v runs from 20/200 = 0.1 to (20 + 40)/200 = 0.3. The corners go
    // top-left, top-right, bottom-right, bottom-left.
    const float straight[4][4] = {{13, 7, 0.1f, 0.1f}, {133, 7, 0.4f, 0.1f}, {133, 87, 0.4f, 0.3f}, {13, 87, 0.1f, 0.3f}};
    for (int corner = 0; corner < 4; ++corner) {
        Vertex v = vertexAt(builder, corner);
        EXPECT_FLOAT_EQ(v.x, straight[corner][0]) << corner;
        EXPECT_FLOAT_EQ(v.y, straight[corner][1]) << corner;
        EXPECT_FLOAT_EQ(v.u, straight[corner][2]) << corner;
        EXPECT_FLOAT_EQ(v.v, straight[corner][3]) << corner;
    }

    // A region stored turned by a quarter turn: srcW 10, srcH 20 on a 100 × 100 texture.
    builder.beginFrame();
    builder.currentState->matrix = Matrix2D();
    builder.drawOffsetX = 0;
    builder.addQuad(true, 0, 0, 10, 20, 0, 0, 10, 20, 100, 100);
    // The turned region spans u 0..0.2 (its height 20 over 100) and v 0..0.1 (its width 10 over
    // 100). The first corner samples (0.2, 0), and the corners walk the rectangle from there.
    const float rotated[4][2] = {{0.2f, 0}, {0.2f, 0.1f}, {0, 0.1f}, {0, 0}};
    for (int corner = 0; corner < 4; ++corner) {
        Vertex v = vertexAt(builder, corner);
        EXPECT_FLOAT_EQ(v.u, rotated[corner][0]) << corner;
        EXPECT_FLOAT_EQ(v.v, rotated[corner][1]) << corner;
    }
}

TEST_F(BuilderTest, AnEmptyFrameStillHasItsIndexFlagAndRanges) {
    builder.beginFrame();
    builder.flush();
    ASSERT_EQ(builder.executions.size(), 1u);
    // With nothing drawn, the list still holds the index flag and both ranges. Flush closes each
    // range at 1 to 1; while a range is still open its end reads 0, as the overflow test shows.
    EXPECT_EQ(builder.executions[0].words, (Words{25, 0, 14, 1, 1, 26, 1, 1}));
}

TEST_F(BuilderTest, TheListGrowsByHalvesUpToItsLimitAndThenByNeed) {
    builder.beginFrame();
    // Capacity is recorded each time it changes. Below kGeometricLimit each growth multiplies it
    // by 1.5 (2000 → 3000 → 4500 → 6750 → 10125), and the last value recorded in this loop is the
    // limit, 800000.
    std::vector<int32_t> capacities{builder.list.capacity};
    while (builder.list.capacity < RenderCommandList::kGeometricLimit) {
        builder.emitBlend(0);
        if (builder.list.capacity != capacities.back())
            capacities.push_back(builder.list.capacity);
    }
    EXPECT_EQ(Words(capacities.begin(), capacities.begin() + 5), (Words{2000, 3000, 4500, 6750, 10125}));
    EXPECT_EQ(capacities.back(), 800000);
    // Past the limit, the list grows only to the words written plus kSpareWords.
    while (builder.list.capacity == RenderCommandList::kGeometricLimit)
        builder.emitBlend(0);
    EXPECT_EQ(builder.list.capacity, builder.list.writePos + RenderCommandList::kSpareWords);
}

TEST_F(BuilderTest, AListThatCannotGrowStopsEmittingAndSaysSo) {
    // A limit of 3000 words cannot hold 3000 draw commands of four words each, which is 12000
    // words, so the list must reach its limit partway through.
    builder.list.setWordLimit(3000);
    builder.beginFrame();
    for (int i = 0; i < 3000; ++i)
        quadOf(builder, i);  // distinct data: every draw is a new command
    EXPECT_TRUE(builder.list.stopped);
    // The stopped list never wrote past its capacity.
    EXPECT_LE(builder.list.writePos, builder.list.capacity);
    EXPECT_TRUE(logs.contains("render command list cannot grow past 3000 words"));
    builder.flush();
    // The commands written before the failure are whole: every draw has its operands.
    std::vector<std::string> lines = decodeCommands(builder.list);
    // The final decoded command is a complete draw and not one cut short.
    EXPECT_EQ(lines.back().substr(0, 5), "draw ");
    builder.beginFrame();
    // The next frame clears the stopped state, so a failure lasts only for the frame in which it
    // happened.
    EXPECT_FALSE(builder.list.stopped);
}

// A 200-vertex mesh (66 triangles) drawn after `quads` quads of one range.
std::vector<std::string> meshAfterQuads(RenderCommandBuilder& builder, int quads) {
    builder.beginFrame();
    for (int i = 0; i < quads; ++i)
        quadOf(builder, 5);
    // 400 floats give 200 vertices of x and y, and the uvs have the same count.
    std::vector<float> vertices(400), uvs(400);
    std::vector<uint32_t> indices;
    // The indices are the float values 0 to 197 stored as their bit patterns, and they all name
    // vertices within the 200. The 198 indices make 66 triangles.
    for (int i = 0; i < 198; ++i) {
        float value = float(i);
        uint32_t word;
        std::memcpy(&word, &value, 4);
        indices.push_back(word);
    }
    const float quad[kQuadFloats] = {0, 0, 10, 10, 0, 0, 10, 10, 100, 100};
    EXPECT_TRUE(builder.addMesh(vertices, uvs, indices, quad));
    builder.emitDraw(9, 0, 66);
    builder.flush();
    std::vector<std::string> lines = decodeCommands(builder.list);
    return std::vector<std::string>(lines.begin() + 3, lines.end());
}

TEST_F(BuilderTest, AMeshThatDoesNotFitTheRangeOpensANewOne) {
    // 4050 quads fill 4050 × 4 = 16200 of a range's 16384 vertices, and 200 more would pass that.
    // So the mesh opens a range at vertex word 1 + 4050 × 20 = 81001, spanning 200 × 5 = 1000
    // words, with indices from 1 + 4050 × 6 = 24301 to 24301 + 198.
    EXPECT_EQ(meshAfterQuads(builder, 4050),
              (std::vector<std::string>{"draw 5 8100 0", "vertices 81001 82001", "indices 24301 24499",
                                        "draw 9 66 0"}));
    // Its indices start from the new range's first vertex.
    EXPECT_EQ(builder.indexData[24301 + 5], 5);
    // After 4000 quads, 16000 + 200 vertices still fit in the range. So no range lines appear, and
    // the mesh's indices are offset by the 16000 vertices before it.
    EXPECT_EQ(meshAfterQuads(builder, 4000), (std::vector<std::string>{"draw 5 8000 0", "draw 9 66 0"}));
    EXPECT_EQ(builder.indexData[24001 + 5], 16000 + 5);
}

TEST_F(BuilderTest, MeshesThatWouldMisreadOrMisalignAreRefused) {
    auto floats = [](std::initializer_list<float> values) {
        std::vector<uint32_t> words;
        for (float v : values) {
            uint32_t w;
            std::memcpy(&w, &v, 4);
            words.push_back(w);
        }
        return words;
    };
    const std::vector<float> triangle{0, 0, 10, 0, 0, 10};
    const float quad[kQuadFloats] = {0, 0, 10, 10, 0, 0, 10, 10, 10, 10};
    struct Case {
        const char* name;
        std::vector<float> vertices, uvs;
        std::vector<uint32_t> indices;
        const char* logged;
    };
    const std::vector<float> huge(2 * 65530, 0.0f);
    // The indices are float bit patterns, so −1 is checked as a negative float. The "odd vertex
    // floats" case logs the same message as uvs that are too short.
    const Case cases[] = {
        {"uvs short", triangle, {0, 0, 1, 0}, floats({0, 1, 2}), "vertex and uv counts differ"},
        {"odd vertex floats", {0, 0, 1}, {0, 0, 1}, floats({0, 0, 0}), "vertex and uv counts differ"},
        {"index past the vertices", triangle, triangle, floats({0, 1, 3}), "index names no vertex"},
        {"negative index", triangle, triangle, floats({0, -1, 2}), "index names no vertex"},
        {"indices not triangles", triangle, triangle, floats({0, 1, 2, 0}), "not a multiple of 3"},
        {"larger than the vertex array", huge, huge, floats({0, 1, 2}), "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        builder.beginFrame();
        // A refused mesh must leave the vertex and index write positions where they were, so
        // nothing half-written stays in the frame.
        int32_t vertexPos = builder.vertexPos, indexPos = builder.indexPos;
        EXPECT_FALSE(builder.addMesh(c.vertices, c.uvs, c.indices, quad));
        EXPECT_TRUE(logs.contains(c.logged));
        EXPECT_EQ(builder.vertexPos, vertexPos);
        EXPECT_EQ(builder.indexPos, indexPos);
    }
}

TEST_F(BuilderTest, AnOverflowRestartExecutesTheListButReleasesNothingUntilTheLastFlush) {
    // A node waiting in pendingReleases must survive the execution in the middle of the frame and
    // be gone only after the frame's last flush.
    DisplayObject* doomed = make(ScriptTypeContainer);
    int32_t doomedId = idOf(doomed);
    root->pendingReleases.nodeIds.push_back(uint32_t(doomedId));

    builder.beginFrame();
    // This counts the 20-word quads that fit after word 0 of the vertex array. (kVertexWords − 21)
    // / 20 + 1 equals (kVertexWords − 1) / 20 in integer division.
    const int quadsThatFit = (RenderCommandBuilder::kVertexWords - 20 - 1) / 20 + 1;
    for (int i = 0; i < quadsThatFit; ++i)
        quadOf(builder, 5);
    EXPECT_TRUE(builder.executions.empty());
    // One more quad has no room, so the builder executes the list so far and starts a new one. At
    // that moment the releases are still waiting.
    quadOf(builder, 5);
    ASSERT_EQ(builder.executions.size(), 1u);
    EXPECT_TRUE(builder.executions[0].releasesWaiting);
    EXPECT_NE(findDisplayObject(doomedId), nullptr);
    // The new list starts as a frame does and holds the quad that did not fit.
    EXPECT_EQ(decodeCommands(builder.list),
              (std::vector<std::string>{"customIndices 0", "vertices 1 0", "indices 1 0", "draw 5 2 0"}));
    // The new vertex data holds only the quad that did not fit.
    EXPECT_EQ(quadsWritten(builder), 1);

    builder.flush();
    ASSERT_EQ(builder.executions.size(), 2u);
    // The final flush is the second execution, and only after it is the waiting node released.
    EXPECT_EQ(findDisplayObject(doomedId), nullptr);
}

// The vertex words of each range of the builder's list, with the range's upload opcode.
struct RangeWords {
    int32_t opcode;
    std::vector<uint32_t> vertices;
};
// Steps through the commands by their word sizes. For each vertex upload, it copies the vertex
// words from the command's start operand up to its end operand.
std::vector<RangeWords> rangesOf(const RenderCommandBuilder& builder) {
    std::vector<RangeWords> ranges;
    const RenderCommandList& list = builder.list;
    for (int32_t at = 1; at < list.writePos; at += renderCommandWords(list.words[at])) {
        const int32_t* w = list.words + at;
        if (w[0] == RC_UPLOAD_VERTICES || w[0] == RC_UPLOAD_PLAIN_VERTICES)
            ranges.push_back({w[0], std::vector<uint32_t>(builder.vertexData.get() + w[1], builder.vertexData.get() + w[2])});
    }
    return ranges;
}

TEST_F(BuilderTest, PlainVerticesAreTheColouredOnesWithoutTheirColour) {
    // With plain vertices on and off the same quads and meshes give the same vertex words, less
    // each vertex's colour word in the ranges left plain, and the same indices and draws.
    struct Piece {
        float alpha;
        uint32_t tint;
        bool mesh;
    };
    // In the 0x00BBGGRR order, 0x0000FF is red. faded and overshoot differ from white only in
    // their alpha.
    const Piece white{1, 0xFFFFFF, false}, red{1, 0x0000FF, false}, faded{0.5f, 0xFFFFFF, false},
        overshoot{1.5f, 0xFFFFFF, false}, whiteMesh{1, 0xFFFFFF, true}, redMesh{1, 0x0000FF, true};
    auto pieces = [](std::initializer_list<std::pair<int, Piece>> runs) {
        std::vector<Piece> all;
        for (const auto& [count, piece] : runs)
            all.insert(all.end(), size_t(count), piece);
        return all;
    };
    constexpr int32_t plain = RC_UPLOAD_PLAIN_VERTICES, coloured = RC_UPLOAD_VERTICES;
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<int32_t> forms;  // the upload opcode of each range
    };
    // In these cases a range goes plain only when every quad and mesh in it is opaque white. One
    // coloured piece makes the whole range coloured, and the range after a full 4096-quad range
    // chooses its form afresh.
    const Case cases[] = {
        {"white only", pieces({{3, white}}), {plain}},
        {"an alpha above 1 is opaque", pieces({{1, overshoot}, {1, white}}), {plain}},
        {"a tint first", pieces({{1, red}, {2, white}}), {coloured}},
        {"a tint after white quads widens them", pieces({{2, white}, {1, red}, {1, white}}), {coloured}},
        {"a faded quad after white ones", pieces({{1, white}, {1, faded}}), {coloured}},
        {"a white mesh", pieces({{1, whiteMesh}, {1, white}}), {plain}},
        {"a tinted mesh after white quads", pieces({{2, white}, {1, redMesh}}), {coloured}},
        {"a full white range, then a tint", pieces({{4096, white}, {1, red}, {1, white}}), {plain, coloured}},
        {"a full tinted range, then white", pieces({{4096, red}, {2, white}}), {coloured, plain}},
        {"a range widened at its last quad", pieces({{4095, white}, {1, faded}, {1, white}}), {coloured, plain}},
    };
    const std::vector<float> triangle{0, 0, 10, 0, 0, 10};
    std::vector<uint32_t> indices;
    for (float index : {0.0f, 1.0f, 2.0f}) {
        uint32_t word;
        std::memcpy(&word, &index, 4);
        indices.push_back(word);
    }
    const float meshQuad[kQuadFloats] = {0, 0, 10, 10, 0, 0, 10, 10, 100, 100};
    // A second builder with plain vertices on records the same pieces, so the two can be compared
    // range by range.
    RecordingBuilder plainBuilder;
    plainBuilder.setPlainVertices(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (RenderCommandBuilder* b : {static_cast<RenderCommandBuilder*>(&builder), static_cast<RenderCommandBuilder*>(&plainBuilder)}) {
            b->beginFrame();
            for (size_t k = 0; k < c.pieces.size(); ++k) {
                b->currentState->alpha = c.pieces[k].alpha;
                b->currentState->tint = c.pieces[k].tint;
                if (c.pieces[k].mesh) {
                    ASSERT_TRUE(b->addMesh(triangle, triangle, indices, meshQuad));
                    b->emitDraw(7, 0, 1);
                } else {
                    // The x offset follows k, so each quad's vertex words differ and a word out of
                    // place would show.
                    b->addQuad(false, 0, 0, 10, 10, float(k), 0, 10, 10, 100, 100);
                    b->emitDraw(5, 0, 2);
                }
            }
            b->flush();
        }
        std::vector<RangeWords> expected = rangesOf(builder), made = rangesOf(plainBuilder);
        ASSERT_EQ(made.size(), c.forms.size());
        ASSERT_EQ(expected.size(), made.size());
        for (size_t r = 0; r < made.size(); ++r) {
            SCOPED_TRACE(r);
            // The builder without plain vertices uploads every range coloured.
            EXPECT_EQ(expected[r].opcode, coloured);
            EXPECT_EQ(made[r].opcode, c.forms[r]);
            std::vector<uint32_t> want = expected[r].vertices;
            // Dropping every fifth word (the colour) from the coloured range must give the plain
            // range's words. In those ranges every dropped colour was opaque white, 0xFFFFFFFF.
            if (made[r].opcode == plain) {
                std::vector<uint32_t> colourless;
                for (size_t w = 0; w < want.size(); ++w) {
                    if (w % 5 == 4)
                        EXPECT_EQ(want[w], 0xFFFFFFFFu);
                    else
                        colourless.push_back(want[w]);
                }
                want = colourless;
            }
            EXPECT_EQ(made[r].vertices, want);
        }
        // The vertex form must not change the indices or the draws.
        ASSERT_EQ(plainBuilder.indexPos, builder.indexPos);
        EXPECT_TRUE(std::equal(builder.indexData.get() + 1, builder.indexData.get() + builder.indexPos,
                               plainBuilder.indexData.get() + 1));
        EXPECT_EQ(linesStarting(decodeCommands(plainBuilder.list), "draw"),
                  linesStarting(decodeCommands(builder.list), "draw"));
    }
}

TEST_F(BuilderTest, AWideningThatWouldPassTheVertexArrayRestartsTheFrameFirst) {
    builder.setPlainVertices(true);
    builder.beginFrame();
    // Four full plain ranges and 4,092 quads of a fifth, 16 words a quad: widening the fifth
    // would take 16,368 words more than the array has left.
    for (int i = 0; i < 4 * 4096 + 4092; ++i)
        quadOf(builder, 5);
    EXPECT_TRUE(builder.executions.empty());
    builder.currentState->tint = 0x0000FF;
    // The red quad needs a coloured range, and widening the fifth range to coloured would pass the
    // array. So the list is executed first, with that range still plain.
    quadOf(builder, 5);
    ASSERT_EQ(builder.executions.size(), 1u);
    const Words& executed = builder.executions[0].words;
    // The fifth range starts after four ranges of 4096 quads × 16 words = 65536 words each. It
    // ends after all 20476 quads written so far, at 16 words each.
    const Words lastRange{RC_UPLOAD_PLAIN_VERTICES, 1 + 4 * 65536, 1 + 16 * (4 * 4096 + 4092)};
    EXPECT_NE(std::search(executed.begin(), executed.end(), lastRange.begin(), lastRange.end()), executed.end())
        << "the fifth range went out plain, as written";
    EXPECT_EQ(decodeCommands(builder.list),
              (std::vector<std::string>{"customIndices 0", "vertices 1 0", "indices 1 0", "draw 5 2 0"}));
    // The new frame holds only the red quad, written coloured, so the position is 1 + 20 = 21.
    EXPECT_EQ(builder.vertexPos, 21);
    Vertex first = vertexAt(builder, 0);
    EXPECT_EQ(Words(first.rgba, first.rgba + 4), (Words{255, 0, 0, 255}));
}

TEST_F(BuilderTest, SurfacesBindResizeAndReplayTheirClipState) {
    builder.beginFrame();
    // A requested width of 0 becomes 1, and the new target becomes the current state.
    RenderState* target = builder.newRenderState(0, 40.5f);
    EXPECT_EQ(builder.currentState, target);
    EXPECT_EQ(target->width, 1);
    target->stencilEnabled = 1;
    target->scissorEnabled = 1;
    target->scissorRect = Rect{1, -2, 3, 4};
    // Switching to the screen and back must replay the target's stencil and scissor after binding
    // it again.
    builder.setRenderState(builder.screenState);
    builder.setRenderState(target);
    std::string id = std::to_string(target->targetId);
    std::vector<std::string> lines = decodeCommands(builder.list);
    // Making the target emits stencilOff and noScissor, resizes and binds the target, then clears
    // it. The screen binds at the builder's 200 × 200 size.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"stencilOff", "noScissor", "resize " + id + " 1 40.5", "bind " + id + " 1 40.5",
                                        "clear 1 1", "bind 0 200 200", "stencilOff", "noScissor",
                                        "bind " + id + " 1 40.5", "stencilOn", "scissor 1 -2 3 4"}));
    releaseRenderState(target);
    // With the largest texture set to 64, a requested width of 100 is clamped to 64 and logged.
    builder.setMaxTargetSize(64);
    builder.newRenderState(100, 10);
    EXPECT_TRUE(logs.contains("exceeds the largest texture (64): clamped"));
    EXPECT_EQ(builder.currentState->width, 64);
    releaseRenderState(builder.currentState);
}

}  // namespace
}  // namespace velmo::test
