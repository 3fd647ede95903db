#pragma once
// The face of the web page module (libvelmo_webpages.so): pages drawn by WebKitGTK in GTK
// offscreen windows, for UIWebView. The module is opened on the first web view (WebPages.h), so
// start-up and runs that show no page never map WebKit, GTK and their libraries. Its face is a
// table of plain functions and C types: nothing of GTK reaches the program's headers.
//
// Main thread only: the module's GTK and WebKit run on the program's main thread, their events
// come through GLib's default main context, which the host pumps each frame (pump).

#include <cstdint>

namespace velmo::platform::webpages {

// Why a page is asked whether a navigation may start (the should-start hook's types).
enum NavigationKind : int {
    kLinkClicked = 0,
    kFormSubmitted = 1,
    kBackForward = 2,
    kReload = 3,
    kFormResubmitted = 4,
    kOther = 5,
};

// What a page tells its owner. `owner` is the value given to createPage. The owner may destroy
// the page from inside any of them: the module touches neither page nor owner after that.
struct PageEvents {
    void* owner;
    // Every navigation before any request is made (the first load, links, scripts, redirects,
    // new windows, a frame's own loads); false ignores it. `tapped`: a link the user tapped
    // (WebKit's link-clicked type from a user gesture); no script, timer or frame load is.
    // `newWindow` marks a page's request for a window of its own, which is refused whatever the
    // answer.
    bool (*shouldStart)(void* owner, const char* url, int kind, bool redirect, bool tapped, bool newWindow);
    void (*started)(void* owner);
    void (*finished)(void* owner);
    void (*failed)(void* owner, const char* error);
    // A newer picture of the page is ready (picture).
    void (*redrawn)(void* owner);
    // A response the page would have downloaded (not a page WebKit shows) was refused.
    void (*downloadRefused)(void* owner, const char* url);
};

struct Page;

// The pointer gestures forwarded to a page.
enum PointerPhase : int { kPointerDown = 0, kPointerMove = 1, kPointerUp = 2 };

struct Module {
    // Opens the display and sets WebKit up; false, with the reason in `why`, when it cannot.
    // The module's log lines go to `log` (the program's system log); they name no URL: what a
    // page did is told to its owner, who logs it.
    // `cacheFolder` becomes the user cache folder of GLib, and with it of WebKit, which binds
    // that folder read-write into each web process's sandbox: it must be the web view's own,
    // holding nothing the game uses. Start fails when GLib had taken another before.
    bool (*start)(void (*log)(const char* line), const char* cacheFolder, const char** why);
    // A page `width` × `height` points drawn at `scale` pixels a point. Null when it cannot be made.
    Page* (*createPage)(const PageEvents* events, int width, int height, float scale);
    // Also from inside one of the page's events: the page goes once the event returns.
    void (*destroyPage)(Page* page);
    void (*resizePage)(Page* page, int width, int height, float scale);
    // `headers`: name, value, name, value..., ending with a null name.
    void (*load)(Page* page, const char* url, const char* const* headers);
    void (*stopLoading)(Page* page);
    bool (*canGoBack)(Page* page);
    void (*goBack)(Page* page);
    bool (*isLoading)(Page* page);
    // The latest picture: premultiplied ARGB words in host order, top row first; null before
    // the first. Valid until the next pump.
    const uint32_t* (*picture)(Page* page, int* width, int* height, int* stride);
    // A finger at a point of the page (points).
    void (*pointer)(Page* page, int phase, double x, double y);
    // Text typed into the page's focused field; "\n" is the return key, "\b" a backspace.
    void (*typeText)(Page* page, const char* utf8);
    // Ends the page's web process, as a crash would (tests).
    void (*endWebProcess)(Page* page);
    // Runs what is due on GLib's default main context; with waitMillis > 0, first waits up to that
    // long for something to happen.
    void (*pump)(int waitMillis);
};

}  // namespace velmo::platform::webpages

// The module's one exported function.
extern "C" const velmo::platform::webpages::Module* velmo_webpages_module();
