// NativeTexture and the script class Image: ids, loads from data URLs and files with their one
// event, the image held while it loads, a second load replacing the first, loads overtaken by a
// newer load or a dispose, refused paths and remote addresses, bad data.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "MainThreadDrain.h"
#include "PngFixtures.h"
#include "TestTempDir.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/graphics/image/ImageBindings.h"
#include "runtime/graphics/image/ImageRegistry.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ScriptTestContext.h"

namespace velmo::test {
namespace {

// Counts the add and remove calls it receives and keeps the last texture added. find never
// answers, so nothing here can look a texture up through it.
class RecordingRegistry final : public ImageRegistry {
public:
    void add(uint32_t id, NativeTexture* texture) override { ++adds; last = texture; }
    void remove(uint32_t id, NativeTexture* texture) override { ++removes; }
    NativeTexture* find(uint32_t id) const override { return nullptr; }
    int adds = 0, removes = 0;
    NativeTexture* last = nullptr;
};

// Wraps PNG bytes as a base64 PNG data URL for loadByBase64.
std::string dataUrlOf(const std::vector<uint8_t>& png) {
    return "data:image/png;base64," + base64Encode(png.data(), png.size());
}

// Each test gets a script context with velmo.Image registered and a task pool of two workers, so
// that loads decode off the main thread. It also gets a temporary work directory, which decides
// the paths loadByPath accepts.
class NativeTextureTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        TaskPool::init();
        for (int i = 0; i < 2; ++i) {
            auto* worker = new TaskWorker;
            // A worker that fails to start ends SetUp here, and the test body does not run.
            ASSERT_TRUE(worker->start());
            TaskPool::shared()->addWorker(worker);
        }
        ScriptObject velmo = ScriptObject::makePlain(ctx);
        registerImageClass(ctx, velmo.object());
        setGlobal("velmo", velmo.value);
        // makeImage records each load as "name load WxH", using the size the image has when onload
        // runs, and each failure as "name error". The joined string therefore shows both the order
        // and the sizes.
        eval("var events = [];"
             "function makeImage(name) {"
             "  var image = new velmo.Image();"
             "  image.onload = function () { events.push(name + ' load ' + image.width + 'x' +"
             "    image.height); };"
             "  image.onerror = function () { events.push(name + ' error'); };"
             "  return image;"
             "}");
        FileUtils::shared().setWorkDirectory(work.path());
    }
    void TearDown() override {
        // The pool is shut down before the work directory and the script context that its loads
        // use.
        TaskPool::shutdown();
        FileUtils::shared().reset();
        ScriptTest::TearDown();
    }

    // The tests assert the result, so the condition must hold before the drain gives up.
    template <class Predicate>
    bool drainUntil(Predicate done) {
        return drainMainThreadUntil(done);
    }
    NativeTexture* native(const char* expression) {
        // Evaluates expression and returns the NativeTexture behind the script object it yields.
        return nativeOf<NativeTexture>(JSValueToObject(ctx, eval(expression), nullptr));
    }
    // Until no load of the image is in flight (its hold is released).
    bool settle(NativeTexture* image) {
        // While a load is in flight, the image holds a script reference on itself, so a count of 0
        // means every load has ended.
        return drainUntil([image] { return image->scriptRefCountForTesting() == 0; });
    }
    std::string events() { return evalString("events.join('|')"); }
    std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The file goes into the work directory, inside the allowed area. A file that fails to
        // open is skipped silently, and the path is still returned.
        std::string path = work / name;
        FILE* f = fopen(path.c_str(), "wb");
        if (f) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return path;
    }

    TempDir work;
    // A 1 × 1 red picture, and a 2 × 3 one whose every byte is 7, so the 24-byte size and a first
    // byte of 7 identify the second picture.
    std::vector<uint8_t> png1x1 = encodeRgbaPng(1, 1, {255, 0, 0, 255});
    std::vector<uint8_t> png2x3 = encodeRgbaPng(2, 3, std::vector<uint8_t>(24, 7));
};

TEST_F(NativeTextureTest, ImagesTakeConsecutiveIdsAndRegister) {
    RecordingRegistry registry;
    // The three images are made in one statement, so their ids follow each other with nothing
    // created in between.
    eval("var a = new velmo.Image(), b = new velmo.Image(), c = new velmo.Image();");
    double first = JSValueToNumber(ctx, eval("a.imageId"), nullptr);
    EXPECT_EQ(JSValueToNumber(ctx, eval("b.imageId"), nullptr), first + 1);
    EXPECT_EQ(JSValueToNumber(ctx, eval("c.imageId"), nullptr), first + 2);
    // The registry hears of each image as it is created, and dispose removes it again.
    EXPECT_EQ(registry.adds, 3);
    NativeTexture* a = native("a");
    EXPECT_EQ(registry.last, native("c"));
    EXPECT_EQ(a->getFormat(), GLenum(1281)) << "never loaded";
    // An image never loaded is 0 × 0 and not compressed.
    EXPECT_EQ(evalString("[a.width, a.height, a.isCompressed].join()"), "0,0,false");
    eval("a.dispose()");
    EXPECT_EQ(registry.removes, 1);
}

TEST_F(NativeTextureTest, EachLoadEndsInOneEvent) {
    LogCapture log;
    writeFile("pic.png", png2x3);
    writeFile("bad.png", {'n', 'o', 'p', 'e'});
    // 20 bytes keep the signature but only the start of the header chunk, too little to read the
    // size.
    std::vector<uint8_t> truncated(png2x3.begin(), png2x3.begin() + 20);
    // Paths leaving the work directory are refused with their own log line, whether absolute
    // elsewhere, climbing above it, or relative with ".."; sub/../pic.png stays inside and loads.
    // A missing file errors with no log line required.
    struct Case {
        std::string call;    // the load, on `image`
        std::string event;   // what follows it
        std::string logged;  // a log line it must leave
    } cases[] = {
        {"loadByBase64('" + dataUrlOf(png1x1) + "')", "load 1x1", ""},
        {"loadByPath('" + (work / "pic.png") + "')", "load 2x3", ""},
        {"loadByPath('" + work.path() + "/sub/../pic.png')", "load 2x3", ""},
        {"loadByBase64('data:image/png;base64,')", "error", "Could not load image "},
        {"loadByBase64('data:image/png;base64,%%%%')", "error", "Could not load image "},
        {"loadByBase64('" + dataUrlOf(truncated) + "')", "error", "Could not load image "},
        {"loadByBase64('data:image/png;base64,bm90IGFuIGltYWdl')", "error",
         "Could not load image "},
        {"loadByPath('" + (work / "missing.png") + "')", "error", ""},
        {"loadByPath('" + (work / "bad.png") + "')", "error", "Could not load image "},
        {"loadByPath('/etc/hostname')", "error", "not a file of the game or the application"},
        {"loadByPath('" + work.path() + "/../outside.png')", "error",
         "not a file of the game or the application"},
        {"loadByPath('../pic.png')", "error", "not a file of the game or the application"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        log.clear();
        // Events are emptied and a new image is made for every case, so each check sees only this
        // one load.
        eval("events = []; var image = makeImage('i'); image." + c.call + ";");
        NativeTexture* image = native("image");
        // A load that never settles stops the test here instead of leaking into the next case.
        ASSERT_TRUE(settle(image));
        EXPECT_EQ(events(), "i " + c.event);
        // An empty logged string means the case demands no particular log line.
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

TEST_F(NativeTextureTest, RemoteAddressesAreIgnoredWithoutAnEvent) {
    // An uppercase HTTPS scheme is caught as well, and a remote address passed to loadByBase64 is
    // ignored too.
    eval("events = []; var image = makeImage('r');"
         "image.loadByPath('HTTPS://example.com/a.png');"
         "image.loadByBase64('http://example.com/b.png');");
    NativeTexture* image = native("image");
    EXPECT_EQ(image->scriptRefCountForTesting(), 0) << "no load was started";
    // No task waits on the main thread either, so no error event can arrive later.
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), 0u);
    // The same image still loads normally after the ignored calls.
    eval("image.loadByBase64('" + dataUrlOf(png1x1) + "')");
    ASSERT_TRUE(settle(image));
    EXPECT_EQ(events(), "r load 1x1");
}

TEST_F(NativeTextureTest, ASecondLoadReplacesThePictureAndDropsTheTexture) {
    eval("events = []; var image = makeImage('s'); image.loadByBase64('" + dataUrlOf(png1x1) +
         "');");
    NativeTexture* image = native("image");
    ASSERT_TRUE(settle(image));
    image->setGLTexture(0x7FFF);  // as an uploader leaves it (no GL here: the name is only dropped)
    eval("image.loadByBase64('" + dataUrlOf(png2x3) + "')");
    ASSERT_TRUE(settle(image));
    EXPECT_EQ(events(), "s load 1x1|s load 2x3");
    EXPECT_EQ(image->getGLTexture(), NativeTexture::kNoTexture);
    int32_t w = 0, h = 0;
    // Asks for unsigned bytes in 4 channels, which for the 2 × 3 picture makes 24 bytes.
    ByteBuffer pixels = image->decodePixels(w, h, GL_UNSIGNED_BYTE, 4, false, false);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    ASSERT_EQ(pixels.size(), 24u);
    EXPECT_EQ(pixels.data()[0], 7);

    // From a file, then from memory: the path goes with the file.
    std::string path = writeFile("one.png", png1x1);
    eval("image.loadByPath('" + path + "')");
    ASSERT_TRUE(settle(image));
    // After a file load, the image keeps its path and holds no encoded bytes. After a memory load,
    // it keeps the bytes and its path is cleared.
    EXPECT_EQ(image->getSourceKind(), NativeTexture::kSourceFile);
    EXPECT_TRUE(image->getEncodedBytes().isNull());
    eval("image.loadByBase64('" + dataUrlOf(png2x3) + "')");
    ASSERT_TRUE(settle(image));
    EXPECT_EQ(image->getSourceKind(), NativeTexture::kSourceMemory);
    EXPECT_TRUE(image->getPath().empty());
    EXPECT_EQ(events(), "s load 1x1|s load 2x3|s load 1x1|s load 2x3");
}

TEST_F(NativeTextureTest, ALoadOvertakenByANewerLoadOrADisposeGivesNoEvent) {
    // Both loads start in the same script call, so the first is still in flight when the second
    // begins.
    eval("events = []; var image = makeImage('o');"
         "image.loadByBase64('" + dataUrlOf(png1x1) + "');"
         "image.loadByBase64('" + dataUrlOf(png2x3) + "');");
    NativeTexture* image = native("image");
    ASSERT_TRUE(settle(image));
    EXPECT_EQ(events(), "o load 2x3") << "only the newer load reports";

    // Disposing while a load is in flight suppresses its event and leaves the image empty: width 0
    // and no pixel source.
    eval("events = []; image.loadByBase64('" + dataUrlOf(png1x1) + "'); image.dispose();");
    ASSERT_TRUE(settle(image));
    EXPECT_EQ(events(), "");
    EXPECT_EQ(image->getWidth(), 0);
    EXPECT_FALSE(image->hasPixelSource());
}

TEST_F(NativeTextureTest, AnImageTheScriptDroppedStillHearsItsLoad) {
    // The image is referenced only inside the function, so once it returns the script no longer
    // holds it.
    eval("events = []; (function () { makeImage('d').loadByBase64('" + dataUrlOf(png1x1) +
         "'); })();");
    // After the collection, only the hold taken by the load keeps the image alive until its event.
    collect();
    // settle cannot be used, since no pointer to the image was taken, so the wait is on the event
    // string itself.
    ASSERT_TRUE(drainUntil([this] { return events() == "d load 1x1"; }));
}

// A picture whose header reads but whose pixels do not decode is tried once: every later decode
// answers nothing without a second try (or a second log line) until a new load brings a picture.
// A decode refused for the type asked (a 16-bit type of a channel count it cannot take) is not
// the picture's failure.
TEST_F(NativeTextureTest, APictureThatDoesNotDecodeIsTriedOnce) {
    // Half the file keeps the header, so the load still reports 2 × 3, while the pixel data is cut
    // short.
    std::vector<uint8_t> cut(png2x3.begin(), png2x3.begin() + long(png2x3.size() / 2));
    eval("events = []; var image = makeImage('c'); image.loadByBase64('" + dataUrlOf(cut) + "');");
    NativeTexture* image = native("image");
    ASSERT_TRUE(settle(image));
    EXPECT_EQ(events(), "c load 2x3");
    LogCapture log;
    int32_t w = 0, h = 0;
    // Three decodes leave one log line, because only the first one tries.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(image->decodePixels(w, h, GL_UNSIGNED_BYTE, 4, false, false).isNull());
    EXPECT_TRUE(image->failedToDecode());
    EXPECT_EQ(log.count("Could not load image"), 1u);

    // A good new load clears the failed mark.
    eval("image.loadByBase64('" + dataUrlOf(png2x3) + "')");
    ASSERT_TRUE(settle(image));
    EXPECT_FALSE(image->failedToDecode());
    // A refused type also returns null but must not mark the picture failed, and a byte decode
    // afterwards still succeeds.
    EXPECT_TRUE(image->decodePixels(w, h, GL_UNSIGNED_SHORT_5_6_5, 4, false, false).isNull());
    EXPECT_FALSE(image->failedToDecode());
    EXPECT_EQ(image->decodePixels(w, h, GL_UNSIGNED_BYTE, 4, false, false).size(), 24u);
}

}  // namespace
}  // namespace velmo::test
