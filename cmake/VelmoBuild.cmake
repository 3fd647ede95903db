# Compiler settings and the helpers every folder uses to declare its targets.

include(VelmoFloors)

find_program(VELMO_CCACHE ccache)
if(VELMO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELMO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELMO_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Every unit is compiled for threads, not only those whose packages ask for it: -pthread defines
# _REENTRANT, which a precompiled header must agree on with the units that use it.
add_compile_options(-pthread)
# GCC 12 warns of overlapping or out-of-bounds memcpy inside std::string's own inlined code at
# -O2 and above (GCC bugs 105329 and 105651, fixed in 13; which translation units trip it depends
# on inlining, so precompiled headers move it around: with the runtime's, eight units warned of
# copies past a string's buffer in "literal" + std::string): false positives in the library, not
# in ours, which the address sanitizer builds check for real.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()
# Clang warns of two things GCC accepts and the code does on purpose or cannot change: brace
# elision in aggregates (-Wmissing-braces: CGRect{x, y, width, height}, as the language allows),
# and comparisons of RapidJSON 1.1's member iterators, whose operator templates C++20's reversed
# candidates make ambiguous to it (-Wambiguous-reversed-operator; the operator chosen is the
# intended one).
add_compile_options($<$<CXX_COMPILER_ID:Clang>:-Wno-missing-braces>
                    $<$<CXX_COMPILER_ID:Clang>:-Wno-ambiguous-reversed-operator>)
# CI builds (.ci/run) turn every warning into an error, so none lands. CI compiles with GCC only,
# so a fuzz build (clang) does the same by default: clang's own warnings would land unseen.
if(VELMO_FUZZ)
  option(VELMO_WERROR "Treat compiler warnings as errors" ON)
else()
  option(VELMO_WERROR "Treat compiler warnings as errors" OFF)
endif()
if(VELMO_WERROR)
  add_compile_options(-Werror)
endif()

if(VELMO_SANITIZE)
  if(VELMO_SANITIZE STREQUAL "thread")
    set(velmo_san_flags -fsanitize=thread)
    # Boost.Asio's headers use atomic_thread_fence, which GCC warns the thread sanitizer does not
    # model; its strands and queues synchronise through mutexes the sanitizer does see.
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
    # With the thread checks inlined, GCC 12 sees std::string copies reaching past the small
    # buffer they never use (a known false alarm in its bounds analysis).
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds> $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overflow>
                        $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overread>)
  else()
    # The vptr check reads RTTI, which the runtime is built without: objects made there would
    # all look invalid to it.
    set(velmo_san_flags -fsanitize=${VELMO_SANITIZE} -fno-sanitize-recover=undefined -fno-sanitize=vptr)
    # The address checks GCC adds hide initialisation from its flow analysis, which then warns
    # of uninitialised reads that are not there (Boost.Beast's parser, through an optional).
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  endif()
  add_compile_options(${velmo_san_flags} -fno-omit-frame-pointer -g)
  add_link_options(${velmo_san_flags})
endif()

# The runtime and everything below it: no exceptions and no RTTI (and built as unity sources, below). Tests and benchmarks keep
# exceptions so GoogleTest and Google Benchmark build as their packages expect.
set(VELMO_RUNTIME_FLAGS -fno-exceptions -fno-rtti $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)

# Precompiled headers: one set for the runtime's libraries and one for the test programs, each
# made once and reused by every target of its kind (they share their compile flags). Restoring a
# precompiled header costs about a second here (GCC reads the whole file and the pages it fills
# are slow to fault in on this kind of virtual machine), so a set holds only headers most of its
# users include anyway: the standard ones below, and GoogleTest's for the tests.
set(velmo_std_headers <algorithm> <cstdint> <cstring> <functional> <memory> <string>
  <string_view> <unordered_map> <utility> <vector>)
add_library(velmo_pch_runtime OBJECT ${PROJECT_SOURCE_DIR}/cmake/Precompiled.cpp)
target_compile_options(velmo_pch_runtime PRIVATE ${VELMO_RUNTIME_FLAGS})
target_precompile_headers(velmo_pch_runtime PRIVATE ${velmo_std_headers})

# Libraries and test programs are built as unity sources, several files to a translation unit:
# each unit pays once for the headers its files share (a library's files include much the same
# ones), and a test unit once for GoogleTest (restoring its precompiled header, instantiating its
# matchers and printers), which otherwise cost a test file about twice its own code. Names in
# a file's anonymous namespace must therefore differ from those of the other files of its library.
# GCC takes a unity source's files for headers, and warns of a class deriving from one in the
# file's anonymous namespace (each test's fixture) as if a header did it.
set(VELMO_UNITY_BATCH 8 CACHE STRING "Source files compiled together in one translation unit (1: each alone)")
# A fuzzer compiles some of a library's files again, instrumented, and links them ahead of the
# library, whose own copies must then sit in objects of their own: an object of several files would
# bring a second definition of each.
if(VELMO_FUZZ)
  set(VELMO_UNITY_BATCH 1)
endif()
# Test programs are built at -O1: their code is assertions, and -O3 doubled their compile time.
set(VELMO_TEST_FLAGS -fno-rtti $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  list(APPEND VELMO_TEST_FLAGS -O1)
endif()
if(VELMO_BUILD_TESTS)
  add_library(velmo_pch_tests OBJECT ${PROJECT_SOURCE_DIR}/cmake/Precompiled.cpp)
  target_compile_options(velmo_pch_tests PRIVATE ${VELMO_TEST_FLAGS})
  target_link_libraries(velmo_pch_tests PRIVATE GTest::gtest)
  target_precompile_headers(velmo_pch_tests PRIVATE <gtest/gtest.h> ${velmo_std_headers})
endif()

# velmo_add_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library of one floor/folder, named velmo_<floor>_<folder>.
function(velmo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  velmo_floor_register(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${VELMO_RUNTIME_FLAGS})
  target_precompile_headers(${name} REUSE_FROM velmo_pch_runtime)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELMO_UNITY_BATCH})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# What every test runs with: the system's uninstrumented libraries' own races and process-long
# caches left out of the sanitizers' reports (tests/support/tsan.supp, lsan.supp), and one worker
# for the software rasteriser. ctest runs a program per core, each of which would start a worker
# per core: 64 threads fought for 8 cores and a quarter of the run's processor time was the
# system's. A test that wants another count sets LP_NUM_THREADS itself.
set(VELMO_TEST_RASTER_THREADS 1 CACHE STRING "The software rasteriser's workers in each test program")
set(VELMO_TEST_ENV "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp"
  "LP_NUM_THREADS=${VELMO_TEST_RASTER_THREADS}")

# velmo_add_test(<name> LABELS ... SOURCES ... [DEPS ...] [ENV ...] [TIMEOUT s])
# One GoogleTest program, registered as one CTest test carrying the given labels (tests/ adds its
# folder's). Its name follows its folder: tests/runtime/graphics/canvas holds
# runtime_graphics_canvas_tests, and runtime_graphics_canvas_<part>_tests where a part needs a
# process of its own.
function(velmo_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;SOURCES;DEPS;ENV" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${folder}")
  if(NOT name MATCHES "^${prefix}(_[a-z0-9_]+)?_tests$")
    message(FATAL_ERROR "Test program ${name} in tests/${folder} is not named for its folder (${prefix}_tests or ${prefix}_<part>_tests)")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/tests/support)
  # Tests derive doubles from the runtime's classes, which carry no type information.
  target_compile_options(${name} PRIVATE ${VELMO_TEST_FLAGS})
  target_precompile_headers(${name} REUSE_FROM velmo_pch_tests)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELMO_UNITY_BATCH})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} velmo_test_skips GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${VELMO_TEST_ENV};VELMO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;VELMO_SOURCE_DIR=${PROJECT_SOURCE_DIR};${ARG_ENV}")
endfunction()

# velmo_add_js_test(<name> LABELS ... ARGS ...)
# JavaScript tests inside the running game: one headless run of the program with --js-test (see
# app/host/JsTestHost.h), which passes when the test reports "N passed, 0 failed". Each run gets
# an application home of its own under the build folder and a true ES 2.0 context.
function(velmo_add_js_test name)
  cmake_parse_arguments(ARG "" "" "LABELS;ARGS" ${ARGN})
  add_test(NAME ${name} COMMAND $<TARGET_FILE:velmo> --headless ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 60
    ENVIRONMENT "${VELMO_TEST_ENV};VELMO_HOME=${CMAKE_CURRENT_BINARY_DIR}/js-home/${name};MESA_GLES_VERSION_OVERRIDE=2.0")
endfunction()

# velmo_add_bench(<name> SOURCES ... [DEPS ...])
function(velmo_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Benchmarks hold the runtime's classes, which carry no type information.
  target_compile_options(${name} PRIVATE -fno-rtti)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
endfunction()
