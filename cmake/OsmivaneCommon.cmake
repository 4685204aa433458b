# Warnings, sanitizers and the small helpers every folder uses.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(OSMIVANE_WERROR)
  add_compile_options(-Werror)
endif()

# For sources whose ring reads are ordered by fences over atomic words: GCC
# says ThreadSanitizer cannot model a fence (-Wtsan), which needs no model
# here, since every word the fence orders is itself atomic.
function(osmivane_fenced_sources)
  if(OSMIVANE_SANITIZE MATCHES "thread")
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS -Wno-tsan)
  endif()
endfunction()

# For a target built from third-party sources: their warnings are not ours
# to fix, so none is shown and none fails the build.
function(osmivane_third_party_sources target)
  target_compile_options(${target} PRIVATE -w -Wno-error)
endfunction()

if(OSMIVANE_FUZZ)
  # Every library carries coverage instrumentation, so fuzzers that link
  # them see what they reach.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(OSMIVANE_SANITIZE)
  add_compile_options(-fsanitize=${OSMIVANE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${OSMIVANE_SANITIZE})
endif()

set(OSMIVANE_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(OSMIVANE_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(OSMIVANE_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Osmivane.vst3)
set(OSMIVANE_MODULE_DIR ${OSMIVANE_BUNDLE_DIR}/Contents/x86_64-linux)

include(GoogleTest)

# Every test runs with the plug-in's update check kept on this computer: its
# feed at a loopback port where nothing answers, never through a proxy, and
# its data folder in the build tree rather than the user's. Tests of the
# update check set their own values on top. Likewise every NDI source a test
# publishes goes to a registry folder in the build tree, never into the
# user's own, where a real plug-in would list it; NDI tests set their own.
set(OSMIVANE_TEST_ENVIRONMENT
  "QUORVELLAN_UPDATES_URL=http://127.0.0.1:9/updates.json"
  "QUORVELLAN_LICENCE_DIR=${CMAKE_BINARY_DIR}/test-licences"
  "OSMIVANE_NDI_REGISTRY=${CMAKE_BINARY_DIR}/test-ndi-registry"
  "no_proxy=127.0.0.1")

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order.
function(osmivane_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# osmivane_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [TIMEOUT seconds] [LABELS l1 l2] [REALTIME])
# One GoogleTest executable in build/tests; each test case is its own CTest test.
function(osmivane_add_gtest name)
  cmake_parse_arguments(T "REALTIME" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Tests that stream in real time between processes (the host paced by the
  # clock, ffmpeg with -re, peers) judge what they hear; a fully loaded machine
  # starves them. Each counts as several processors, so `ctest -j` runs only a
  # few of them beside the rest.
  set(T_PROCESSORS 1)
  if(T_REALTIME)
    set(T_PROCESSORS 4)
  endif()
  if(OSMIVANE_SANITIZE MATCHES "thread")
    # Reports that lie wholly inside uninstrumented system libraries.
    list(APPEND T_SOURCES ${CMAKE_SOURCE_DIR}/tests/support/tsan_suppressions.cpp)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${OSMIVANE_TEST_DIR})
  target_compile_definitions(${name} PRIVATE
    OSMIVANE_BUILD_DIR="${CMAKE_BINARY_DIR}"
    OSMIVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" PROCESSORS ${T_PROCESSORS})
  # The discovery script cannot carry a list-valued property, so a script of
  # our own, run by CTest after it, sets the environment on the tests it
  # listed in ${name}_TESTS, and in CTest's own environment too, which every
  # test inherits: a name the list cannot hold (an unbalanced bracket) is
  # covered as well.
  set(environment_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  set(environment_text "")
  foreach(assignment ${OSMIVANE_TEST_ENVIRONMENT})
    string(REGEX REPLACE "=.*" "" variable "${assignment}")
    string(REGEX REPLACE "^[^=]*=" "" value "${assignment}")
    string(APPEND environment_text "set(ENV{${variable}} \"${value}\")\n")
  endforeach()
  file(WRITE ${environment_script}
    "${environment_text}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${OSMIVANE_TEST_ENVIRONMENT}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_script})
endfunction()

# osmivane_add_benchmark(NAME SOURCES ... LIBS ...): a Google Benchmark program in build/bench,
# with the shared main of bench/support (names the build, prints ratios to references).
function(osmivane_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} osmivane_bench_main benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY OSMIVANE_BENCHMARKS ${name})
endfunction()

# osmivane_add_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer target in build/fuzz,
# built only with -DOSMIVANE_FUZZ=ON (clang). `make fuzz` runs each one.
function(osmivane_add_fuzzer name)
  if(NOT OSMIVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
