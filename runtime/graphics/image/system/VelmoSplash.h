#pragma once
// VelmoSplash: the runtime's logo over the window, drawn by the native context's tick after the
// main canvas is presented and before the frame is shown.
//
// The option "velmo.logo" (an integer, read when the splash is made) chooses: bit 1 shows the
// logo centred on a cleared screen at start, fading in over the first second, held for the
// second, and fading out over one second once the game has drawn its first frame (`finish`);
// bit 2 keeps the GL objects and shows the logo again in the lower-left corner, fading out over
// one second, after each resume. Without bit 1 nothing is drawn at start; with 0 nothing is ever
// made. While centred every draw clears the window first, so the game stays hidden until the
// logo is gone.
//
// It draws with its own texture, program and vertex buffer straight through GL and puts back
// every piece of state it touched from the window context's state record (the blend function
// too: the logo is premultiplied and drawn with ONE, ONE_MINUS_SRC_ALPHA), so the record stays
// true. The logo is 30 % of the shorter screen side wide. Main thread, inside the runtime's GL
// context scope.

#include <GLES2/gl2.h>

#include <cstdint>

#include "runtime/context/seams/SplashSeam.h"
#include "runtime/graphics/DrawingBuffer.h"

namespace velmo {

class VelmoSplash final : public ContextSplash {
public:
    static constexpr int kShowAtStart = 1;
    static constexpr int kShowAfterResume = 2;

    VelmoSplash();
    ~VelmoSplash() override;
    VelmoSplash(const VelmoSplash&) = delete;
    VelmoSplash& operator=(const VelmoSplash&) = delete;

    void draw(GLContext* window, float dt) override;
    // The game runs: full opacity, then the fade.
    void finish() override;
    void pause() override;
    // Without bit 2 the GL objects go; with it, after a pause, the corner form starts.
    void resume() override;
    // Deletes the texture, the program, both shaders and the vertex buffer.
    void releaseGL();

    // For tests.
    int getFlags() const { return flags; }
    bool hasGLObjects() const;
    float getTime() const { return time; }
    float getAlpha() const { return alpha; }

private:
    bool initGL();

    int flags;
    bool finished = false;
    bool centred = true;
    bool paused = false;
    float alpha = 0.0f;
    float time = -1.0f;
    GLuint texture = 0, vertexBuffer = 0;
    // The program, its two shaders and the locations of "a_position" and "a_coord".
    DrawingBufferProgram shaders;
    int32_t textureWidth = 0, textureHeight = 0;
    GLint uAlpha = -1;
    float width = 0.0f, height = 0.0f, x = 0.0f, y = 0.0f;
};

}  // namespace velmo
