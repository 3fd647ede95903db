#include "platform/uikit/webkit/WebPageModule.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

// The module logs through the program's log, handed over by start: linking it here would put a
// second copy of platform/foundation in the module.
#define WEBPAGES_LOG(...) logLine(__VA_ARGS__)

namespace velmo::platform::webpages {

struct Page {
    PageEvents events;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    float scale = 1;
    cairo_surface_t* shot = nullptr;
    bool wantShot = false;
    bool shooting = false;
    bool ended = false;
    // The current load has started, and has failed (WebKit reports a finish after a failure).
    bool started = false;
    bool failed = false;
    gint64 lastShot = 0;  // GLib's monotonic microseconds
    // Cleared when the page goes while a picture is being taken.
    bool* alive = nullptr;
    // How many of the page's events are running, and whether the owner destroyed the page from
    // inside one: it is freed when the outermost returns.
    int inEvents = 0;
    bool destroyed = false;
};

namespace {

WebKitWebContext* webContext = nullptr;
void (*programLog)(const char*) = nullptr;

__attribute__((format(printf, 1, 2))) void logLine(const char* format, ...) {
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (programLog)
        programLog(line);
}
std::vector<Page*> pages;

void takeShots();

// Runs one of the owner's events; false when the owner destroyed the page from inside it, after
// which the caller touches neither page nor owner (the page is freed here, or by an outer event).
template <typename Event>
bool tell(Page& page, Event&& event) {
    ++page.inEvents;
    event(page.events);
    if (--page.inEvents == 0 && page.destroyed) {
        delete &page;
        return false;
    }
    return !page.destroyed;
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    Page& page = *static_cast<Page*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_ignore(decision);
            WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
            const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
            tell(page, [&](const PageEvents& e) { e.downloadRefused(e.owner, uri ? uri : ""); });
            return TRUE;
        }
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
    bool tapped = kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && webkit_navigation_action_is_user_gesture(action);
    bool allowed = false;
    // Answered whatever the owner did meanwhile: the decision is WebKit's, not the page's.
    bool here = tell(page, [&](const PageEvents& e) {
        allowed = e.shouldStart(e.owner, uri ? uri : "", int(kind), webkit_navigation_action_is_redirect(action), tapped,
                                newWindow);
    });
    if (here && allowed && !newWindow)
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    Page& page = *static_cast<Page*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        page.started = true;
        page.failed = false;
        tell(page, [](const PageEvents& e) { e.started(e.owner); });
    } else if (event == WEBKIT_LOAD_FINISHED) {
        page.wantShot = true;
        bool report = page.started && !page.failed;
        page.started = false;
        if (report)
            tell(page, [](const PageEvents& e) { e.finished(e.owner); });
    }
}

gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    Page& page = *static_cast<Page*>(data);
    // A navigation the owner refused ends this way: before its load started the owner has nothing
    // to hear; a started load (a redirect refused) fails.
    if (!page.started)
        return TRUE;
    page.failed = true;
    page.wantShot = true;
    const char* why = error && error->message ? error->message : "the page failed to load";
    tell(page, [&](const PageEvents& e) { e.failed(e.owner, why); });
    return TRUE;
}

void processEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    Page& page = *static_cast<Page*>(data);
    WEBPAGES_LOG("web view: the web process ended (%s)",
                 reason == WEBKIT_WEB_PROCESS_CRASHED             ? "crashed"
                 : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory"
                                                                  : "ended");
    page.ended = true;
    if (page.shot) {
        cairo_surface_destroy(page.shot);
        page.shot = nullptr;
    }
    // An owner told of the failure may close the page: then there is no picture to take away.
    if (tell(page, [](const PageEvents& e) { e.failed(e.owner, "the web process ended"); }))
        tell(page, [](const PageEvents& e) { e.redrawn(e.owner); });
}

gboolean permissionAsked(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    WEBPAGES_LOG("web view: a page's permission request was refused (%s)", G_OBJECT_TYPE_NAME(request));
    webkit_permission_request_deny(request);
    return TRUE;
}

GtkWidget* windowAsked(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    // decide-policy has logged and refused it; nothing opens a window of its own.
    return nullptr;
}

void downloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    webkit_download_cancel(download);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    WebKitWebView* view = webkit_download_get_web_view(download);
    auto found = std::find_if(pages.begin(), pages.end(), [&](Page* p) { return p->view == view && !p->destroyed; });
    if (found == pages.end()) {
        WEBPAGES_LOG("web view: a download was refused");
        return;
    }
    tell(**found, [&](const PageEvents& e) { e.downloadRefused(e.owner, uri ? uri : ""); });
}

bool start(void (*log)(const char*), const char* cacheFolder, const char** why) {
    programLog = log;
    if (webContext)
        return true;
    if (!g_getenv("DISPLAY") && !g_getenv("WAYLAND_DISPLAY")) {
        *why = "no display";
        return false;
    }
    // GLib reads the variable once, on the first call, and keeps the answer for the process:
    // set before GTK starts, checked after.
    g_setenv("XDG_CACHE_HOME", cacheFolder, TRUE);
    if (g_strcmp0(g_get_user_cache_dir(), cacheFolder) != 0) {
        *why = "GLib took another cache folder before the web view's own, and the web process would be given it";
        return false;
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        *why = "the display cannot be opened";
        return false;
    }
    // Nothing a page stores (cookies, caches, local storage) outlives the process.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    webContext = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    char* bwrap = g_find_program_in_path("bwrap");
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_web_context_set_sandbox_enabled(webContext, bwrap != nullptr);
    G_GNUC_END_IGNORE_DEPRECATIONS
    WEBPAGES_LOG("web view: pages drawn by WebKitGTK %u.%u.%u; %s", webkit_get_major_version(),
                 webkit_get_minor_version(), webkit_get_micro_version(),
                 bwrap ? "the web process runs in bubblewrap's sandbox"
                       : "no bubblewrap here: the web process runs without a sandbox");
    g_free(bwrap);
    webkit_web_context_set_cache_model(webContext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(webContext, "download-started", G_CALLBACK(downloadStarted), nullptr);
    return true;
}

void sizeWindow(Page& page, int width, int height, float scale) {
    page.scale = scale > 0 ? scale : 1;
    int w = std::max(1, int(width * page.scale + 0.5f));
    int h = std::max(1, int(height * page.scale + 0.5f));
    gtk_widget_set_size_request(GTK_WIDGET(page.view), w, h);
    gtk_window_resize(GTK_WINDOW(page.window), w, h);
    // CSS pixels stay points; the picture has the screen's pixels.
    webkit_web_view_set_zoom_level(page.view, page.scale);
    page.wantShot = true;
}

Page* createPage(const PageEvents* events, int width, int height, float scale) {
    if (!webContext)
        return nullptr;
    auto* page = new Page;
    page->events = *events;
    page->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(webContext));
    WebKitSettings* settings = webkit_web_view_get_settings(page->view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    page->window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(page->window), GTK_WIDGET(page->view));
    sizeWindow(*page, width, height, scale);
    g_signal_connect(page->view, "decide-policy", G_CALLBACK(decidePolicy), page);
    g_signal_connect(page->view, "load-changed", G_CALLBACK(loadChanged), page);
    g_signal_connect(page->view, "load-failed", G_CALLBACK(loadFailed), page);
    g_signal_connect(page->view, "web-process-terminated", G_CALLBACK(processEnded), page);
    g_signal_connect(page->view, "permission-request", G_CALLBACK(permissionAsked), page);
    g_signal_connect(page->view, "create", G_CALLBACK(windowAsked), page);
    gtk_widget_show_all(page->window);
    pages.push_back(page);
    return page;
}

void destroyPage(Page* page) {
    if (!page || page->destroyed)
        return;
    page->destroyed = true;
    if (page->alive)
        *page->alive = false;
    g_signal_handlers_disconnect_by_data(page->view, page);
    gtk_widget_destroy(page->window);
    if (page->shot)
        cairo_surface_destroy(page->shot);
    page->shot = nullptr;
    pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
    // From inside one of its events, the page is freed when the event returns (tell).
    if (page->inEvents == 0)
        delete page;
}

void resizePage(Page* page, int width, int height, float scale) { sizeWindow(*page, width, height, scale); }

void load(Page* page, const char* url, const char* const* headers) {
    page->ended = false;
    WebKitURIRequest* request = webkit_uri_request_new(url);
    if (SoupMessageHeaders* fields = webkit_uri_request_get_http_headers(request)) {
        for (const char* const* h = headers; h && h[0] && h[1]; h += 2)
            soup_message_headers_replace(fields, h[0], h[1]);
    }
    webkit_web_view_load_request(page->view, request);
    g_object_unref(request);
}

void stopLoading(Page* page) { webkit_web_view_stop_loading(page->view); }
bool canGoBack(Page* page) { return webkit_web_view_can_go_back(page->view); }
void goBack(Page* page) { webkit_web_view_go_back(page->view); }
bool isLoading(Page* page) { return webkit_web_view_is_loading(page->view); }

const uint32_t* picture(Page* page, int* width, int* height, int* stride) {
    if (!page->shot)
        return nullptr;
    *width = cairo_image_surface_get_width(page->shot);
    *height = cairo_image_surface_get_height(page->shot);
    *stride = cairo_image_surface_get_stride(page->shot);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(page->shot));
}

struct ShotRequest {
    Page* page;
    bool alive = true;
};

void shotTaken(GObject* source, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<ShotRequest*>(data);
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (!request->alive) {
        if (surface)
            cairo_surface_destroy(surface);
        g_clear_error(&error);
        delete request;
        return;
    }
    Page& page = *request->page;
    page.alive = nullptr;
    page.shooting = false;
    delete request;
    if (!surface) {
        g_clear_error(&error);
        return;
    }
    // The drawing wants an image in memory; WebKit may hand back another kind of surface.
    cairo_surface_t* image = surface;
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        int w = gtk_widget_get_allocated_width(GTK_WIDGET(page.view));
        int h = gtk_widget_get_allocated_height(GTK_WIDGET(page.view));
        image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(image);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_flush(image);
    if (page.shot)
        cairo_surface_destroy(page.shot);
    page.shot = image;
    tell(page, [](const PageEvents& e) { e.redrawn(e.owner); });
}

void takeShot(Page& page) {
    page.wantShot = false;
    page.shooting = true;
    auto* request = new ShotRequest{&page};
    page.alive = &request->alive;
    webkit_web_view_get_snapshot(page.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 shotTaken, request);
}

GdkEvent* eventFor(Page& page, GdkEventType type, bool pointer) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(page.view));
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(window));
    event->any.send_event = TRUE;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_event_set_device(event, pointer ? gdk_seat_get_pointer(seat) : gdk_seat_get_keyboard(seat));
    return event;
}

void pointer(Page* page, int phase, double x, double y) {
    if (!gtk_widget_get_window(GTK_WIDGET(page->view)))
        return;
    x *= page->scale;
    y *= page->scale;
    // The pointer moves to the place first, as a real one would before pressing.
    GdkEvent* motion = eventFor(*page, GDK_MOTION_NOTIFY, true);
    motion->motion.time = GDK_CURRENT_TIME;
    motion->motion.x = motion->motion.x_root = x;
    motion->motion.y = motion->motion.y_root = y;
    motion->motion.state = phase == kPointerMove ? GDK_BUTTON1_MASK : 0;
    gtk_main_do_event(motion);
    gdk_event_free(motion);
    if (phase == kPointerMove)
        return;
    GdkEvent* button = eventFor(*page, phase == kPointerDown ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE, true);
    button->button.time = GDK_CURRENT_TIME;
    button->button.x = button->button.x_root = x;
    button->button.y = button->button.y_root = y;
    button->button.button = 1;
    button->button.state = phase == kPointerUp ? GDK_BUTTON1_MASK : 0;
    gtk_main_do_event(button);
    gdk_event_free(button);
    if (phase == kPointerUp)
        page->wantShot = true;
}

void sendKey(Page& page, guint keyval, const char* text, size_t length) {
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = eventFor(page, type, false);
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.string = g_strndup(text, length);
        event->key.length = int(length);
        GdkKeymapKey* keys = nullptr;
        int count = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count) &&
            count > 0)
            event->key.hardware_keycode = guint16(keys[0].keycode);
        g_free(keys);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// Each character is a key press and release, as a keyboard gives them; "\n" is the return key
// and "\b" the backspace. WebKit queues key events apart from pointer events: keys sent right
// after a tap may reach the page before the tap has focused a field.
void typeText(Page* page, const char* utf8) {
    if (!gtk_widget_get_window(GTK_WIDGET(page->view)) || !g_utf8_validate(utf8, -1, nullptr))
        return;
    gtk_widget_grab_focus(GTK_WIDGET(page->view));
    for (const char* p = utf8; *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        size_t length = size_t(g_utf8_next_char(p) - p);
        if (c == '\n')
            sendKey(*page, GDK_KEY_Return, "\r", 1);
        else if (c == '\b')
            sendKey(*page, GDK_KEY_BackSpace, "\b", 1);
        else
            sendKey(*page, gdk_unicode_to_keyval(c), p, length);
    }
    page->wantShot = true;
}

void endWebProcess(Page* page) { webkit_web_view_terminate_web_process(page->view); }

void pump(int waitMillis) {
    if (waitMillis > 0) {
        bool fired = false;
        guint timer = g_timeout_add(guint(waitMillis), [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        }, &fired);
        g_main_context_iteration(nullptr, TRUE);
        if (!fired)
            g_source_remove(timer);
    }
    // What is ready now, bounded so that a busy page cannot hold the frame.
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    takeShots();
}

// A page paints after its load finishes and whenever its scripts change it, which WebKit does
// not announce: besides the pictures asked for (loads, input), each page is pictured again every
// quarter second.
constexpr gint64 kShotInterval = 250000;

void takeShots() {
    gint64 now = g_get_monotonic_time();
    for (Page* page : pages) {
        if (page->shooting || page->ended || !(page->wantShot || now - page->lastShot >= kShotInterval))
            continue;
        page->lastShot = now;
        takeShot(*page);
    }
}

const Module module = {
    start, createPage, destroyPage, resizePage, load, stopLoading, canGoBack, goBack,
    isLoading, picture, pointer, typeText, endWebProcess, pump,
};

}  // namespace
}  // namespace velmo::platform::webpages

extern "C" __attribute__((visibility("default"))) const velmo::platform::webpages::Module* velmo_webpages_module() {
    return &velmo::platform::webpages::module;
}
