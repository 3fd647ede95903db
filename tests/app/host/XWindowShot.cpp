// x_window_shot <window id> <file.png>: the pixels an X window shows, read from the X server
// (GetImage) as any screenshot tool reads them, written as an RGBA PNG. The desktop host's tests
// run it inside xvfb-run's display; it exits 1 with a line on stderr when the display, the window
// or the image cannot be had, or the window's format is not 24- or 32-bit true colour.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/eagl/EAGLCaptureBuffer.h"

namespace {

// The byte a channel mask selects of a pixel, as 0..255 (true-colour masks are 8 bits here).
uint8_t channel(unsigned long pixel, unsigned long mask) {
    return uint8_t((pixel & mask) >> std::countr_zero(mask));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: x_window_shot <window id> <file.png>\n");
        return 2;
    }
    Window window = Window(strtoul(argv[1], nullptr, 0));
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "x_window_shot: no X display\n");
        return 1;
    }
    int status = 1;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        fprintf(stderr, "x_window_shot: no window %s\n", argv[1]);
    } else if (XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                         unsigned(attributes.height), AllPlanes, ZPixmap)) {
        bool trueColour = (image->depth == 24 || image->depth == 32) && std::popcount(image->red_mask) == 8 &&
                          std::popcount(image->green_mask) == 8 && std::popcount(image->blue_mask) == 8;
        if (!trueColour) {
            fprintf(stderr, "x_window_shot: a %d-bit image without 8-bit channels\n", image->depth);
        } else {
            std::vector<uint8_t> rgba(size_t(image->width) * size_t(image->height) * 4);
            uint8_t* out = rgba.data();
            for (int y = 0; y < image->height; ++y) {
                for (int x = 0; x < image->width; ++x, out += 4) {
                    unsigned long pixel = XGetPixel(image, x, y);
                    out[0] = channel(pixel, image->red_mask);
                    out[1] = channel(pixel, image->green_mask);
                    out[2] = channel(pixel, image->blue_mask);
                    out[3] = 255;  // a window's pixels on the screen are opaque
                }
            }
            if (velmo::platform::writeRGBAPNG(argv[2], image->width, image->height, rgba.data()))
                status = 0;
            else
                fprintf(stderr, "x_window_shot: cannot write %s\n", argv[2]);
        }
        XDestroyImage(image);
    } else {
        fprintf(stderr, "x_window_shot: the window's image cannot be read\n");
    }
    XCloseDisplay(display);
    return status;
}
