// The GL context made beside the start: a script that reaches for GL before the driver's worker
// is done waits for it and then draws, and a run whose driver gives no context ends with its error.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "HeadlessGL.h"
#include "HostRunSupport.h"
#include "ProgramRun.h"
#include "platform/eagl/EAGLContext.h"
#include "platform/foundation/AppFolders.h"
#include "runtime/ios/IOSWindowGLContext.h"

namespace velmo::test {
namespace {

// A page script's first GL work: a canvas, its WebGL context, a program compiled and linked, a
// clear and a read of one pixel, each result told to the shell.
constexpr const char* kFirstGLScript = R"(
    var canvas = velmo_native.createCanvas(true);
    canvas.width = 8;
    canvas.height = 8;
    var gl = velmo_native.getContext(canvas, 1, 15);
    tip('context ' + !!gl);
    var program = gl.createProgram();
    var vs = gl.createShader(gl.VERTEX_SHADER);
    gl.shaderSource(vs, 'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }');
    gl.compileShader(vs);
    var fs = gl.createShader(gl.FRAGMENT_SHADER);
    gl.shaderSource(fs, 'precision mediump float; void main() { gl_FragColor = vec4(1.0); }');
    gl.compileShader(fs);
    tip('compiled ' + gl.getShaderParameter(vs, gl.COMPILE_STATUS) + ' ' +
        gl.getShaderParameter(fs, gl.COMPILE_STATUS));
    gl.attachShader(program, vs);
    gl.attachShader(program, fs);
    gl.linkProgram(program);
    tip('linked ' + gl.getProgramParameter(program, gl.LINK_STATUS));
    gl.clearColor(1, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    var pixel = new Uint8Array(4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    tip('pixel ' + Array.prototype.join.call(pixel, ','));
)";

TEST(StartupGL, AScriptsFirstGLCallBeforeTheContextIsReadyWaitsThenWorks) {
    keepMesaDriverLoaded();
    AppHome home;
    // The environment the program's entry sets is set before the driver's worker starts, as the
    // entry sets it before its own: a setenv beside a thread reading the environment (the driver
    // does as it loads) may free the table the reader walks. The entry then finds it all set.
    setenv("MESA_SHADER_CACHE_DIR", (home / "mesa").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LP_NUM_THREADS", "1", 0);
    platform::AppFolders::keepLibraryFilesInHome();
    // The driver's worker is held, its context made but not handed out, until a thread waits
    // for it (or the run is over without having waited, which fails below instead of hanging).
    std::atomic<bool> runOver{false};
    // It also makes the window's buffers ahead, at the screen's 16 x 16 pixels, as the program's
    // entry does: the window takes them, and the script's clear and read go through them.
    platform::EAGLContext::prepareInBackground([&](void* context) {
        IOSWindowGLContext::prepareBuffers(context, 16, 16);
        while (platform::EAGLContext::earlyDriverWaits() == 0 && !runOver)
            std::this_thread::yield();
    });
    std::string script = home / "entry.js";
    std::ofstream(script) << kTipsScript << kFirstGLScript;
    std::string transcript = home / "transcript.jsonl";
    int status = runProgramHere({"velmo", "--headless", "--entry-script", script, "--mode", "0", "--size",
                                 "8x8", "--scale", "2", "--frames", "2", "--transcript", transcript});
    runOver = true;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(platform::EAGLContext::earlyDriverWaits(), 1) << "the script's first GL call waited once";
    EXPECT_EQ(shellTips(transcript), (std::vector<std::string>{"context true", "compiled true true", "linked true",
                                                               "pixel 255,0,0,255"}));
}

// With no driver to load (the driver folder points nowhere), the run does not go on drawing
// nothing: it ends non-zero and says why.
TEST(StartupGL, AFailedContextEndsAHeadlessRunWithItsError) {
    AppHome home;
    ::testing::internal::CaptureStderr();
    int status = runProgram({VELMO_PROGRAM, "--headless", "--game",
                             std::string(getenv("VELMO_SOURCE_DIR")) + "/examples/sample", "--frames", "3"},
                            {"LIBGL_DRIVERS_PATH=/nonexistent", "VELMO_HOME=" + home.path()}, {"DISPLAY="});
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("EAGL: eglInitialize failed"), std::string::npos) << said;
    EXPECT_NE(said.find("velmo: the game's window has no GL context"), std::string::npos) << said;
}

}  // namespace
}  // namespace velmo::test
