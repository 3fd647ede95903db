#pragma once
// The picture of the shown video over the whole window: the window is cleared to black and the
// picture drawn aspect-fit in its middle, after the game's frame and the splash. It draws with the
// window context's present program straight through GL and then puts GL back as the window
// context's state record says (switches, clear colour, colour mask, viewport, bindings, the two
// vertex arrays): the record stays true and keeps its texture objects, and the game draws on as
// before once the video is gone.
//
// The texture is made at the first upload and goes with releaseGL, which must run with the
// window context current (the stage calls it from its draw once nothing shows). Main thread.

#include <GLES2/gl2.h>

#include <cstdint>

namespace velmo::platform {
struct VideoPicture;
}

namespace velmo {

class GLContext;

class VideoOverlay {
public:
    VideoOverlay() = default;
    VideoOverlay(const VideoOverlay&) = delete;
    VideoOverlay& operator=(const VideoOverlay&) = delete;

    // Copies the picture into the texture (made, or re-made at a new size).
    void upload(const platform::VideoPicture& picture);
    // Forgets the picture: the next draw shows black until an upload.
    void clearPicture() { hasPicture = false; }
    // Black with the picture fitted in; false when it cannot draw (no program).
    bool draw(GLContext* window);
    void releaseGL();
    bool hasGLObjects() const { return texture != 0 || vertexBuffer != 0; }

private:
    GLuint texture = 0;
    GLuint vertexBuffer = 0;
    int width = 0;
    int height = 0;
    bool hasPicture = false;
};

}  // namespace velmo
