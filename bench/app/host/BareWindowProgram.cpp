// The least a window program does to show a changing full-window picture at the display's rate:
// the baseline of desktop_pacing_bench. Each frame it changes the picture in memory, uploads it
// whole into a texture, draws it over the window with one textured quad (linear filtering, as the
// desktop host's window does), waits for the GPU and swaps; then it waits for the next 1/60 s beat
// of the clock, so it never starts a frame sooner than one period after the last began. The
// window is a GLES 2 context over EGL through SDL, as the desktop host's.
//
// Usage: desktop_bare_window <width>x<height> <frames> <frame times file>
// The file gets a line "<frame> <seconds>" (a monotonic clock) as each frame ends.

#include <GLES2/gl2.h>
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0, frames = 0;
    if (argc != 4 || sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 ||
        (frames = atoi(argv[2])) <= 0) {
        fprintf(stderr, "usage: %s <width>x<height> <frames> <frame times file>\n", argv[0]);
        return 2;
    }
    FILE* times = fopen(argv[3], "w");
    if (!times) {
        fprintf(stderr, "cannot write %s\n", argv[3]);
        return 2;
    }
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "no window: %s\n", SDL_GetError());
        return 2;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        fprintf(stderr, "no GLES2 window context: %s\n", SDL_GetError());
        return 2;
    }
    SDL_GL_SetSwapInterval(1);
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER,
                                    "attribute vec2 a_position; attribute vec2 a_coord; varying vec2 v_coord;"
                                    "void main() { gl_Position = vec4(a_position, 0.0, 1.0); v_coord = a_coord; }"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                    "precision mediump float; varying vec2 v_coord; uniform sampler2D u_texture;"
                                    "void main() { gl_FragColor = texture2D(u_texture, v_coord); }"));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_coord");
    glLinkProgram(program);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    static const float quad[] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1};
    std::vector<uint32_t> picture(size_t(width) * size_t(height));
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1000000000 / 60);
    auto beat = Clock::now();
    bool quit = false;
    for (int frame = 1; frame <= frames && !quit; ++frame) {
        // SIGTERM comes as SDL's quit event.
        SDL_Event event;
        while (SDL_PollEvent(&event))
            quit = quit || event.type == SDL_QUIT;
        // A picture that differs everywhere from the last one: a band moving down the window.
        for (int y = 0; y < height; ++y) {
            uint32_t colour = 0xff000000u | uint32_t((y + frame) & 0xff) << 8 | uint32_t(frame & 0xff);
            std::fill_n(&picture[size_t(y) * size_t(width)], width, colour);
        }
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        glUseProgram(program);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
        SDL_GL_SwapWindow(window);
        fprintf(times, "%d %.6f\n", frame,
                std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
        fflush(times);
        beat += period;
        auto now = Clock::now();
        if (beat > now)
            std::this_thread::sleep_until(beat);
        else
            beat = now;
    }
    fclose(times);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
