#pragma once
// The drawing buffer: copies a colour texture onto the window surface once per frame with a
// full-screen textured quad. Two sources use it: the main 2D canvas, whose surface texture the
// native context hands over every frame (flip true: the top of the screen samples texture row
// v = 0), and a WebGL context that draws into its own child context's colour texture (flip false,
// the usual orientation of a GL render target). The picture goes where PresentPlacement says: a
// page's canvas in its box, a mini-game's screen canvas centred with the offsets as margins. The
// drawing buffer owns the quad's vertex buffer; the shader program is made once per tree of GL
// contexts and kept by the root context. Main thread only, inside the runtime's GL context
// scope.

#include <GLES2/gl2.h>

#include <cstdint>

namespace velmo {

class GLContext;

class DrawingBufferProgram {
public:
    // True when the program linked and both attribute locations are known. A failure logs which
    // step failed and leaves the names already made in the record.
    bool create();
    // The same from other shaders with the same attributes; `owner` begins the failure lines
    // ("<owner> create GL_VERTEX_SHADER failed", ...).
    bool create(const char* vertexSource, const char* fragmentSource, const char* owner);
    // The compiled shader's name, or 0 (a compile failure logs up to 200 bytes of its log).
    static GLuint createShader(GLenum type, const char* source);
    void destroy();

    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    GLint positionLocation = 0;  // "a_position"
    GLint coordLocation = 0;     // "a_coord"
};

// Where the present puts the picture: over the surface between the screen metrics' equal
// margins (a mini-game's screen canvas, whatever its size), or in the main canvas's box (a page's
// canvas, hung from the surface's top at its style size: one without a CSS size shows at its
// buffer size in CSS pixels, as a browser places it and as a canvas drawing straight into the
// window draws).
enum class PresentPlacement { BetweenMargins, CanvasBox };

class DrawingBuffer {
public:
    // Picks the quad by `flip` for good and prepares GL (init).
    DrawingBuffer(GLContext* glContext, bool flip);
    ~DrawingBuffer();
    DrawingBuffer(const DrawingBuffer&) = delete;
    DrawingBuffer& operator=(const DrawingBuffer&) = delete;

    bool init();
    // The GL name to present, and its size when known (0: unknown); no GL call.
    void setTexture(GLuint name, int width = 0, int height = 0,
                    PresentPlacement where = PresentPlacement::BetweenMargins) {
        texture = name;
        textureWidth = width;
        textureHeight = height;
        placement = where;
    }
    GLuint getTexture() const { return texture; }
    bool isFlipped() const { return flip != 0; }
    GLuint getVertexBuffer() const { return vertexBuffer; }
    // Draws the texture over the window surface; counts one draw call.
    void present();

    // The vertex and fragment shader texts and the two quads (x, y, u, v per vertex, as a
    // triangle strip): index 0 for flip true, 1 for flip false.
    static const char* const kVertexShader;
    static const char* const kFragmentShader;
    // The same picture with its colours divided by their alpha: a premultiplied picture given
    // to a script that asked for straight alpha.
    static const char* const kStraightAlphaFragmentShader;
    static const float kQuads[2][16];

private:
    GLContext* glContext;
    GLuint texture = 0;
    int textureWidth = 0, textureHeight = 0;
    PresentPlacement placement = PresentPlacement::BetweenMargins;
    GLuint vertexBuffer = 0;
    uint32_t flip;
};

}  // namespace velmo
