/*
 * Implements the headless GL bed the text tests share. SetUp installs the system font source,
 * builds a picture-sized texture framebuffer and a textured-quad program. `draw` clears that
 * framebuffer, sets the program and blending, lets the text's command draw, and reads the pixels
 * back for `inkBox`. TearDown clears the font cache before it deletes the GL objects and the
 * context, then removes the font source.
 */
#include "TextTestBed.h"

#include "SystemFonts.h"
#include "platform/text/TextServices.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/text/FontCache.h"

namespace velmo::test {

namespace {

using S = GLStateShadow;

// Maps view coordinates, y down, to clip space: x 0 goes to -1 and x 640 to 1, while y 0 goes to 1
// (the top) and y 256 to -1.
const char* const kVertexShader = R"(
attribute vec2 position;
attribute vec2 tcoord;
uniform vec2 viewSize;
varying vec2 uv;
void main() {
    uv = tcoord;
    gl_Position = vec4(2.0 * position.x / viewSize.x - 1.0, 1.0 - 2.0 * position.y / viewSize.y, 0.0, 1.0);
}
)";

// Samples the bitmap unchanged; the blend set in `draw` (ONE, ONE_MINUS_SRC_ALPHA) treats it as
// premultiplied.
const char* const kFragmentShader = R"(
precision mediump float;
uniform sampler2D tex;
varying vec2 uv;
void main() {
    gl_FragColor = texture2D(tex, uv);
}
)";

// A failed compile is a non-fatal expectation carrying the info log, so linking in SetUp reports
// the failure too.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok) << S::getShaderInfoLog(shader);
    return shader;
}

}  // namespace

InkBox inkBox(const Picture& picture, int threshold) {
    // Starts inverted, left at the width and right at 0, so with no inked pixel right <= left and
    // `empty()` is true.
    InkBox box{picture.width, picture.height, 0, 0};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (int(picture.at(x, y) & 0xFF) >= threshold) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // Right and bottom are exclusive: one inked pixel at x = 5 gives left 5, right 6.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

void TextTestBed::SetUp() {
    HeadlessGLTest::SetUp();
    gl = std::make_unique<GLContext>(nullptr, GLContext::kWindowAttributes);
    auto source = makeSystemFontSource();
    ASSERT_TRUE(source);
    platform::TextServices::install(std::move(source));

    target = S::genTexture();
    S::bindTexture(GL_TEXTURE_2D, target);
    S::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    framebuffer = S::genFramebuffer();
    S::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    S::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    program = S::createProgram();
    GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    S::attachShader(program, vertex);
    S::attachShader(program, fragment);
    // Bound before linking, so position is attribute 0 and tcoord attribute 1, as the text
    // commands feed them.
    S::bindAttribLocation(program, 0, "position");
    S::bindAttribLocation(program, 1, "tcoord");
    S::linkProgram(program);
    S::deleteShader(vertex);
    S::deleteShader(fragment);
    GLint linked = 0;
    S::getProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked) << S::getProgramInfoLog(program);
}

void TextTestBed::TearDown() {
    // Cleared while the GL context still exists, because clearing deletes the cache's text
    // texture.
    FontCache::shared().clear();
    S::deleteProgram(program);
    S::deleteFramebuffer(framebuffer);
    S::deleteTexture(target);
    gl.reset();
    platform::TextServices::reset();
    HeadlessGLTest::TearDown();
}

std::unique_ptr<TextDrawCommand> TextTestBed::command(const Text& t) {
    FontInfo info;
    info.setTypeface(t.font);
    return t.stroke ? makeStrokeTextCommand(info, t.text, t.colour, t.bold, t.italic, t.baseline, t.align,
                                            t.transform, t.x, t.y, t.size, t.strokeWidth)
                    : makeFillTextCommand(info, t.text, t.colour, t.bold, t.italic, t.baseline, t.align, t.transform,
                                          t.x, t.y, t.size, t.strokeWidth);
}

Picture TextTestBed::draw(const Text& t) {
    // Each draw starts from a transparent picture, so an ink box measures only this text.
    S::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    S::viewport(0, 0, kWidth, kHeight);
    S::clearColor(0, 0, 0, 0);
    S::clear(GL_COLOR_BUFFER_BIT);
    S::useProgram(program);
    const GLfloat viewSize[2] = {kWidth, kHeight};
    S::uniform2fv(S::getUniformLocation(program, "viewSize"), 1, viewSize);
    S::uniform1i(S::getUniformLocation(program, "tex"), 0);
    S::enable(GL_BLEND);
    S::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    S::enableVertexAttribArray(0);
    S::enableVertexAttribArray(1);
    // A refused text yields a null command, and the picture stays clear.
    if (std::unique_ptr<TextDrawCommand> made = command(t))
        made->draw(kWidth, kHeight, true);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return readFramebuffer(0, 0, kWidth, kHeight);
}

}  // namespace velmo::test
