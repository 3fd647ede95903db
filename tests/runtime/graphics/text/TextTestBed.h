#pragma once
// The headless GL bed for canvas text: a GL context with its state record, a picture-sized
// framebuffer, and a program standing in for the vector renderer's text program (attribute 0 the
// view position, y down, attribute 1 the texture coordinate; the bitmap drawn as it is, with
// premultiplied source-over blending), the system's fonts with the bundle's aliases as the font
// source, and reading the ink of what was drawn.

#include <memory>
#include <string>

#include "HeadlessGL.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/text/TextDrawCommand.h"

namespace velmo::test {

// The smallest rectangle of pixels whose alpha is at least a threshold: left, top, right and
// bottom, the last two exclusive. Empty (right <= left) when there is none.
struct InkBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};
InkBox inkBox(const Picture& picture, int threshold = 1);

class TextTestBed : public HeadlessGLTest {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 256;

    void SetUp() override;
    void TearDown() override;

    struct Text {
        std::string text;
        std::string font = "DejaVu Sans";
        float size = 32;
        float x = 20, y = 128;
        uint32_t baseline = 0, align = 0;
        bool stroke = false, bold = false, italic = false;
        float strokeWidth = 0;
        uint32_t colour = 0x000000FF;  // 0xRRGGBBAA
        float transform[6] = {1, 0, 0, 1, 0, 0};
    };
    // Clears the picture, draws the text through its command, and reads the picture back.
    Picture draw(const Text& text);
    // The command `draw` would draw (null when the text is refused).
    std::unique_ptr<TextDrawCommand> command(const Text& text);

    std::unique_ptr<GLContext> gl;
    GLuint framebuffer = 0, target = 0, program = 0;
};

}  // namespace velmo::test
