# Every outside library, found once. Names as Debian 12 packages them (scripts/debian-packages.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
# libcrypto: MD5, SHA-256 and DES (DES through OpenSSL 3's legacy provider); libssl: wss.
find_package(OpenSSL REQUIRED)
find_package(RapidJSON CONFIG REQUIRED)
add_library(velmo_rapidjson INTERFACE)
target_include_directories(velmo_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})
target_compile_definitions(velmo_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)
# The stores: localStorage, indexedDB and the user-defaults suites (libsqlite3-dev).
find_package(SQLite3 REQUIRED)

if(VELMO_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # Xlib: the desktop host's tests read their window's pixels from the X server (libx11-dev).
  find_package(X11 REQUIRED)
endif()
if(VELMO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# JavaScriptCore's C API (the 4.1 package ships <JavaScriptCore/JavaScript.h>).
pkg_check_modules(JSC REQUIRED IMPORTED_TARGET javascriptcoregtk-4.1)
# EGL and OpenGL ES 2.0 (Mesa through glvnd); CMake 3.25 has no GLES2 component, so pkg-config.
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
# ICU's grapheme-cluster breaks (libicu-dev; JavaScriptCore links the same library).
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# Canvas text (platform/text): fontconfig finds fonts, FreeType reads and rasterises them,
# HarfBuzz shapes them.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# The views' drawing: cairo for shapes and images, pixman (cairo's pixel library) for resizing
# images with chosen kernels, pango through pangocairo for text.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
# The web view's pages (platform/uikit/webkit, a module opened on the first page): WebKitGTK 4.1,
# the same release as the JavaScriptCore above, in GTK 3 offscreen windows.
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
# minizip's pkg-config include dir holds a crypt.h that shadows glibc's: include
# <minizip/unzip.h> and link the library only.
pkg_check_modules(MINIZIP REQUIRED minizip)
add_library(velmo_minizip INTERFACE)
target_link_libraries(velmo_minizip INTERFACE ${MINIZIP_LINK_LIBRARIES})
find_package(SDL2 CONFIG REQUIRED)
# The WebSocket client: Boost.Beast and Asio (header-only, libboost-dev), with OpenSSL (above)
# for wss.
find_package(Boost 1.74 REQUIRED)
# The URL session's loader (libcurl4-openssl-dev); MD5 for cache keys through libcrypto (above).
find_package(CURL REQUIRED)
find_package(OpenAL REQUIRED)
# Sound files: libsndfile, and FFmpeg for the formats it cannot read (AAC in M4A).
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# FFmpeg's headers for sound and video (platform/ffmpeg loads the libraries on first use), with
# swscale for the video's pictures.
pkg_check_modules(FFMPEG_VIDEO REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
# Reference parser for the HTML benchmark only.
pkg_check_modules(GUMBO IMPORTED_TARGET gumbo)
