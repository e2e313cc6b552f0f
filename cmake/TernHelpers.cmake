# Per-target build settings shared by every component, test and tool.

# Warnings, sanitizers and repository-relative __FILE__ (exceptions carry the
# throw site's path, which must not depend on where the tree was checked out).
function(tern_configure_target target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wnull-dereference
    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  if(TERN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TERN_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TERN_FUZZ)
    # Coverage for libFuzzer in everything the fuzzers link; only the fuzzer
    # executables themselves link libFuzzer's main.
    target_compile_options(${target} PRIVATE
      -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A component library: every source in its folder, headers reached as
# "standard/CException.h" from the foundry root.
function(tern_add_component name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/foundry)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  tern_configure_target(${name})
endfunction()

# GoogleTest's headers dominate the compile time of every test; they are
# precompiled once and the tests reuse the result.
function(tern_test_precompiled_headers)
  if(TARGET tern_test_pch)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/tern_test_pch.cpp "// Carries the tests' precompiled headers.\n")
  add_library(tern_test_pch STATIC ${CMAKE_BINARY_DIR}/tern_test_pch.cpp)
  target_link_libraries(tern_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(tern_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <sstream> <functional>)
  tern_test_definitions(tern_test_pch)
  tern_configure_target(tern_test_pch)
endfunction()

function(tern_test_definitions target)
  target_compile_definitions(${target} PRIVATE
    TERN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TERN_TESTDATA_DIR="${TERN_TESTDATA_DIR}")
endfunction()

# One test executable per test source, registered with CTest case by case.
function(tern_add_test source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Shared test helpers, reached as "support/ExceptionCapture.h".
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  tern_test_definitions(${name})
  tern_test_precompiled_headers()
  target_precompile_headers(${name} REUSE_FROM tern_test_pch)
  tern_configure_target(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
endfunction()

# Lets a test target start the test console peer through tests/peer/PeerProcess.h,
# and makes the peer build first.
function(tern_use_peer target)
  target_compile_definitions(${target} PRIVATE TERN_PEER_EXE="$<TARGET_FILE:rconsole_peer>")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(${target} rconsole_peer)
endfunction()

# Every *Test.cpp of a test folder, each linked with the given libraries.
function(tern_add_tests_in_folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(test ${tests})
    tern_add_test(${test} LIBS ${ARG_LIBS})
  endforeach()
endfunction()
