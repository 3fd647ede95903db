// The executor on real contexts (headless GL): streams written as word arrays, each checked by
// the state or pixels it leaves and the lines it logs. Bad streams must end cleanly, never read
// outside their buffer (the ASan build runs these too).

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/Logger.h"
#include "GLBatchTestHost.h"
#include "runtime/graphics/glbatch/GLBatchExecutor.h"

namespace velmo::test {
namespace {

constexpr uint32_t kSelect = 4001;

uint32_t f(float value) {
    return std::bit_cast<uint32_t>(value);
}

// The text's bytes, its NUL and padding, as words (the padding filled with `pad`).
std::vector<uint32_t> stringWords(const std::string& text, uint8_t pad = 0xAB) {
    std::vector<uint32_t> words(text.size() / 4 + 1);
    std::memset(words.data(), pad, words.size() * 4);
    std::memcpy(words.data(), text.data(), text.size());
    reinterpret_cast<char*>(words.data())[text.size()] = 0;
    return words;
}

std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class GLBatchExecutorTest : public GLBatchTestBase {
protected:
    void SetUp() override {
        GLBatchTestBase::SetUp();
        Logger::setLevel(LOG_DEBUG);
        canvas = makeCanvas(true);
        gl = makeContext(canvas.get());
        glId = batch->getContextBatchId(gl.get());
        ctx2d = make2d(16, 16);
        ctx2dId = batch->getContextBatchId(ctx2d.get());
    }
    void TearDown() override {
        Logger::setLevel(LOG_WARNING);
        ctx2d = nullptr;
        gl = nullptr;
        canvas = nullptr;
        GLBatchTestBase::TearDown();
    }

    uint32_t windowPixel() {
        gl->makeCurrent();
        return readFramebuffer(0, 0, 1, 1).at(0, 0);
    }

    ObjectRef<HTMLCanvasElement> canvas;
    ObjectRef<WebGLContext> gl;
    ObjectRef<Canvas2dContext> ctx2d;
    uint32_t glId = 0;
    uint32_t ctx2dId = 0;
};

TEST_F(GLBatchExecutorTest, TheSelectedContextStaysSelectedAcrossFlushes) {
    ASSERT_NE(glId, 0u);
    ASSERT_NE(ctx2dId, glId);
    run({kSelect, glId, 13, f(1), f(0), f(0), f(1), 12, GL_COLOR_BUFFER_BIT});
    EXPECT_EQ(windowPixel(), 0xFF0000FFu);
    // No 4001: the flush goes on with the context the last one selected.
    run({13, f(0), f(1), f(0), f(1), 12, GL_COLOR_BUFFER_BIT, 12, GL_DEPTH_BUFFER_BIT});
    EXPECT_EQ(windowPixel(), 0x00FF00FFu);
    EXPECT_FALSE(logged("glbatch"));
    EXPECT_EQ(batch->currentEntry()->contextId(), glId);
}

TEST_F(GLBatchExecutorTest, UnknownOpcodesDropTheRestOfTheFlush) {
    run({kSelect, glId, 13, f(0), f(0), f(1), f(1), 12, GL_COLOR_BUFFER_BIT});
    const uint32_t blue = 0x0000FFFFu;
    ASSERT_EQ(windowPixel(), blue);
    for (uint32_t unknown : {999u, 37u, 38u, 3008u, 3016u, 3040u, 0u, 5000u}) {
        clearLog();
        run({kSelect, glId, 13, f(1), f(1), f(1), f(1), unknown, 12, GL_COLOR_BUFFER_BIT});
        EXPECT_TRUE(logged("glbatch unknown command: " + std::to_string(unknown))) << unknown;
        EXPECT_EQ(windowPixel(), blue) << unknown;
    }
}

TEST_F(GLBatchExecutorTest, BindsAndUsesResolveBatchIds) {
    uint32_t buffer = newObject(), framebuffer = newObject();
    run({kSelect, glId, 90, buffer, 3, GL_ARRAY_BUFFER, buffer, 91, framebuffer, 4, GL_FRAMEBUFFER,
         framebuffer});
    ASSERT_NE(gl->getArrayBuffer(), nullptr);
    EXPECT_EQ(gl->getArrayBuffer(), batch->batchObject(buffer)->object());
    EXPECT_EQ(gl->getFramebuffer(), batch->batchObject(framebuffer)->object());
    // Id 0 hands the operation none: the framebuffer is unbound; bindBuffer given none leaves
    // its buffer bound, as the direct call does.
    run({4, GL_FRAMEBUFFER, 0, 3, GL_ARRAY_BUFFER, 0});
    EXPECT_EQ(gl->getFramebuffer(), nullptr);
    EXPECT_EQ(gl->getArrayBuffer(), batch->batchObject(buffer)->object());
    EXPECT_FALSE(logged("glbatch"));

    // useProgram with id 0 is lost; with the id of another kind it uses none, silently.
    run({78, 0});
    EXPECT_EQ(loggedCount("glbatch: batch object is lost"), 1u);
    run({78, buffer});
    EXPECT_FALSE(logged("glbatch: webgl object is lost"));
    EXPECT_EQ(gl->getCurrentProgram(), nullptr);

    // A bind of the wrong kind, or of an empty batch object, is skipped with its line.
    uint32_t empty = newObject();
    run({6, GL_TEXTURE_2D, buffer, 17, empty});
    EXPECT_EQ(loggedCount("glbatch: webgl object is lost"), 2u);
}

TEST_F(GLBatchExecutorTest, DeletesOfUnknownIdsAreSilent) {
    uint32_t texture = newObject();
    run({kSelect, glId, 95, texture});
    auto* held = static_cast<WebGLTexture*>(batch->batchObject(texture)->object());
    ASSERT_NE(held->name(), 0u);
    run({26, 12345, 26, 0, 21, texture});  // never handed out, none, another kind
    EXPECT_FALSE(logged("glbatch"));
    EXPECT_NE(held->name(), 0u);
    run({26, texture});
    EXPECT_EQ(held->name(), 0u);
}

TEST_F(GLBatchExecutorTest, ACreateOnAFilledBatchObjectReleasesTheOldObject) {
    uint32_t id = newObject();
    run({kSelect, glId, 90, id});
    ObjectRef<WebGLObject> first(batch->batchObject(id)->object());
    int32_t held = first->refCountForTesting();
    run({90, id});
    EXPECT_EQ(first->refCountForTesting(), held - 1);
    EXPECT_NE(batch->batchObject(id)->object(), first.get());
}

// Lengths: each case is followed by a fill colour whose arrival shows the command's length was
// read right.
TEST_F(GLBatchExecutorTest, CommandLengths) {
    struct Case {
        const char* what;
        std::vector<uint32_t> command;
    };
    const Case cases[] = {
        {"fillText of 3 letters: 4 words", std::vector<uint32_t>{3039, f(1), f(2)} + stringWords("abc")},
        {"fillText of 4 letters: 5 words", std::vector<uint32_t>{3039, f(1), f(2)} + stringWords("abcd")},
        {"drawImage n 5: 7 words", {3027, 5, 777, f(0), f(0), f(4), f(4)}},
        {"drawImage n 3: 5 words", {3027, 3, 777, f(0), f(0)}},
        {"drawImage n 4 does nothing: 6 words", {3027, 4, 777, f(0), f(0), f(1)}},
        {"3009 skipped", {3009, GL_TEXTURE_2D, 0, GL_RGBA}},
        {"a WebGL command on a 2D context is skipped", {12, GL_COLOR_BUFFER_BIT}},
        {"setTextAlign", std::vector<uint32_t>{3025} + stringWords("center")},
    };
    uint32_t colour = 0x10203040;
    for (const Case& c : cases) {
        ++colour;
        run(std::vector<uint32_t>{kSelect, ctx2dId} + c.command + std::vector<uint32_t>{3029, colour});
        EXPECT_EQ(ctx2d->getFillColor(), colour) << c.what;
    }
    EXPECT_TRUE(logged("nativeDrawImage: image is null"));
    EXPECT_EQ(ctx2d->getTextAlign(), uint32_t(Canvas2dContext::kCenter));

    // 4002 is skipped too, on a WebGL context.
    run({kSelect, glId, 4002, GL_TEXTURE_2D, 0, GL_RGBA, 13, f(1), f(1), f(0), f(1), 12,
         GL_COLOR_BUFFER_BIT});
    EXPECT_EQ(windowPixel(), 0xFFFF00FFu);
}

// A stroke of width 2.5 from the stream draws as the direct call does, not as width 2.
TEST_F(GLBatchExecutorTest, LineWidthTravelsAsAFloat) {
    auto picture = [](Canvas2dContext& c) {
        std::vector<uint8_t> rgba(16 * 16 * 4);
        c.getImageData(0, 0, 16, 16, rgba.data());
        return rgba;
    };
    auto strokeDirect = [&](float width) {
        ObjectRef<Canvas2dContext> c = make2d(16, 16);
        c->setLineWidth(width);
        c->moveTo(2, 8);
        c->lineTo(14, 8);
        c->stroke();
        return picture(*c);
    };
    run({kSelect, ctx2dId, 3030, f(2.5f), 3013, f(2), f(8), 3014, f(14), f(8), 3017});
    std::vector<uint8_t> batched = picture(*ctx2d);
    EXPECT_EQ(batched, strokeDirect(2.5f));
    EXPECT_NE(batched, strokeDirect(2.0f));
}

TEST_F(GLBatchExecutorTest, StreamsThatDoNotFitEndTheFlushCleanly) {
    // An empty flush with no context ever selected.
    {
        ObjectRef<GLBatch> fresh = ObjectRef<GLBatch>::adopt(new GLBatch());
        std::vector<uint32_t> buffer(8, 0);
        fresh->flushCommands(buffer.data(), 0, buffer.size());
        EXPECT_TRUE(logged("glbatch: gl context is lost"));
        fresh->flushCommands(nullptr, 5, 0);
    }
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        int32_t count;  // -1: the buffer's size
    };
    const Case cases[] = {
        {"a count beyond the buffer", {kSelect, ctx2dId, 3029, 0x11111111, 3029}, 1000},
        {"fixed arguments past the end", {kSelect, ctx2dId, 3029, 0x11111111, 3036, f(0), f(0)}, -1},
        {"a string without its NUL", {kSelect, ctx2dId, 3029, 0x11111111, 3039, f(0), f(0), 0x41414141}, -1},
        {"a string command with no string word", {kSelect, ctx2dId, 3029, 0x11111111, 3039, f(0), f(0)}, -1},
        {"drawImage's count past the end", {kSelect, ctx2dId, 3029, 0x11111111, 3027, 0xFFFFFFFF, 1}, -1},
        {"drawImage without its count", {kSelect, ctx2dId, 3029, 0x11111111, 3027}, -1},
        {"a negative count", {kSelect, ctx2dId, 3029, 0x22222222}, -7},
    };
    for (const Case& c : cases) {
        clearLog();
        ctx2d->setFillStyle(0);
        // An exact-size heap copy, so ASan sees any read past its end.
        auto* words = new uint32_t[c.words.size()];
        std::memcpy(words, c.words.data(), c.words.size() * 4);
        batch->flushCommands(words, c.count < 0 && c.count != -7 ? int32_t(c.words.size()) : c.count,
                             c.words.size());
        delete[] words;
        if (c.count == -7) {
            EXPECT_EQ(ctx2d->getFillColor(), 0u) << c.what;
            continue;
        }
        EXPECT_EQ(ctx2d->getFillColor(), 0x11111111u) << c.what;
        EXPECT_TRUE(logged("runs past the end of the stream")) << c.what;
    }
}

// A drawImage of count 0 is two words: at the end of the stream it reads nothing after them
// (the buffer is an exact-size heap copy, so the sanitizer sees such a read).
TEST_F(GLBatchExecutorTest, ADrawImageOfCountZeroReadsNoImageId) {
    const uint32_t stream[] = {kSelect, ctx2dId, 3029, 0x11111111, 3027, 0};
    auto words = std::make_unique<uint32_t[]>(std::size(stream));
    std::memcpy(words.get(), stream, sizeof stream);
    ctx2d->setFillStyle(0);
    batch->flushCommands(words.get(), int32_t(std::size(stream)), std::size(stream));
    EXPECT_EQ(ctx2d->getFillColor(), 0x11111111u);
    EXPECT_FALSE(logged("runs past the end of the stream"));
}

TEST_F(GLBatchExecutorTest, ASelectOfNoLiveEntrySkipsWhatFollows) {
    run({kSelect, ctx2dId, 3029, 0x01010101});
    run({kSelect, 999, 3029, 0x02020202, 12, GL_COLOR_BUFFER_BIT});
    EXPECT_EQ(batch->currentEntry(), nullptr);
    EXPECT_EQ(ctx2d->getFillColor(), 0x01010101u);
    // Nothing selected now: a flush without 4001 is refused whole.
    run({3029, 0x03030303});
    EXPECT_TRUE(logged("glbatch: gl context is lost"));
    EXPECT_EQ(ctx2d->getFillColor(), 0x01010101u);
}

TEST_F(GLBatchExecutorTest, RandomWordsNeverCrash) {
    // A cheap generator: what matters is that nothing reads outside the buffer or crashes.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<uint32_t> words(1 + next() % 40);
        for (uint32_t& w : words) {
            uint32_t pick = next() % 4;
            w = pick == 0 ? next() : pick == 1 ? 1 + next() % 98 : pick == 2 ? 3001 + next() % 42 : next() % 8;
        }
        for (uint32_t& w : words) {
            // Not the commands that size storage: a random size may ask for gigabytes.
            if (w == 18 || w == 48 || w == 3041 || w == 3042 || w == 4004 || w == 4005)
                w = 12;
        }
        words[0] = kSelect;
        if (words.size() > 1)
            words[1] = next() % 2 ? glId : ctx2dId;
        run(words);
    }
    SUCCEED();
}

}  // namespace
}  // namespace velmo::test
