# Compiler settings and the helpers every folder uses to declare its targets.

include(VelmoFloors)

find_program(VELMO_CCACHE ccache)
if(VELMO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELMO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELMO_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(VELMO_SANITIZE)
  if(VELMO_SANITIZE STREQUAL "thread")
    set(velmo_san_flags -fsanitize=thread)
  else()
    # The vptr check reads RTTI, which the runtime is built without: objects made there would
    # all look invalid to it.
    set(velmo_san_flags -fsanitize=${VELMO_SANITIZE} -fno-sanitize-recover=undefined -fno-sanitize=vptr)
  endif()
  add_compile_options(${velmo_san_flags} -fno-omit-frame-pointer -g)
  add_link_options(${velmo_san_flags})
endif()

# The runtime and everything below it: no exceptions and no RTTI. Tests and benchmarks keep
# exceptions so GoogleTest and Google Benchmark build as their packages expect.
set(VELMO_RUNTIME_FLAGS -fno-exceptions -fno-rtti)

# velmo_add_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library of one floor/folder, named velmo_<floor>_<folder>.
function(velmo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  velmo_floor_register(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${VELMO_RUNTIME_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# velmo_add_test(<name> LABELS ... SOURCES ... [DEPS ...] [ENV ...] [TIMEOUT s])
# One GoogleTest program, registered as one CTest test carrying the given labels.
function(velmo_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/tests/support)
  # Tests derive doubles from the runtime's classes, which carry no type information.
  target_compile_options(${name} PRIVATE -fno-rtti)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "VELMO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;VELMO_SOURCE_DIR=${PROJECT_SOURCE_DIR};${ARG_ENV}")
endfunction()

# velmo_add_js_test(<name> LABELS ... ARGS ...)
# JavaScript tests inside the running game: one headless run of the program with --js-test (see
# app/host/JsTestHost.h), which passes when the test reports "N passed, 0 failed". Each run gets
# an application home of its own under the build folder and a true ES 2.0 context.
function(velmo_add_js_test name)
  cmake_parse_arguments(ARG "" "" "LABELS;ARGS" ${ARGN})
  add_test(NAME ${name} COMMAND $<TARGET_FILE:velmo> --headless ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 60
    ENVIRONMENT "VELMO_HOME=${CMAKE_CURRENT_BINARY_DIR}/js-home/${name};MESA_GLES_VERSION_OVERRIDE=2.0")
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
