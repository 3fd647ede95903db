// The least a start can cost on this machine's GL: a surfaceless EGL display, one ES 2 context,
// one shader program compiled and linked, one textured quad drawn into a framebuffer and one
// pixel read back. The start-up bench runs it as a whole process beside the program; exit 0 only
// when the pixel is the texture's colour, so a broken driver never passes for a fast one.
// The shader cache and ES version follow the environment exactly as the program's do.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>

int main() {
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0, count = 0;
    const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    if (!eglInitialize(display, &major, &minor) || !eglChooseConfig(display, want, &config, 1, &count) ||
        count < 1 || !eglBindAPI(EGL_OPENGL_ES_API))
        return fprintf(stderr, "gl_floor: no EGL display (0x%X)\n", eglGetError()), 1;
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    if (!context || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return fprintf(stderr, "gl_floor: no context (0x%X)\n", eglGetError()), 1;

    const char* sources[] = {
        "attribute vec2 p; varying vec2 uv; void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }",
        "precision mediump float; uniform sampler2D t; varying vec2 uv; void main() { gl_FragColor = texture2D(t, uv); }"};
    GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        GLuint shader = glCreateShader(i == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        glShaderSource(shader, 1, &sources[i], nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
        return fprintf(stderr, "gl_floor: the program does not link\n"), 1;

    const unsigned char texel[4] = {200, 100, 50, 255};
    GLuint textures[2], framebuffer;
    glGenTextures(2, textures);
    glBindTexture(GL_TEXTURE_2D, textures[1]);  // the target, 64x64
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);  // the drawn texture, one texel
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glViewport(0, 0, 64, 64);
    glUseProgram(program);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    unsigned char pixel[4] = {};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    if (pixel[0] != texel[0] || pixel[1] != texel[1] || pixel[2] != texel[2])
        return fprintf(stderr, "gl_floor: read %u,%u,%u\n", pixel[0], pixel[1], pixel[2]), 1;
    return 0;
}
