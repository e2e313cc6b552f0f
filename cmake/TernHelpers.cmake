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
  tern_harden_target(${target})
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

# The tool holds passwords and parses whatever a server sends, so every target
# is built as Debian builds such programs: stack protector, fortified libc
# calls, full RELRO with immediate binding, and a position-independent
# executable (-fPIE/-pie through POSITION_INDEPENDENT_CODE; the top-level
# CMakeLists.txt checks that the linker takes -pie). scripts/check-hardening.sh
# reads the result back from the built binary.
function(tern_harden_target target)
  # The static libraries end up only in these executables: compiled as PIE
  # code like them, not as -fPIC (which POSITION_INDEPENDENT_CODE gives a
  # library), whose allowance for symbol interposition costs inlining and
  # would also make the tests' precompiled headers mismatch the tests.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    target_compile_options(${target} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
  # glibc fortifies only optimised code (and warns otherwise, an error under
  # TERN_WERROR), hence only the optimised build types. A toolchain that
  # defines its own level is overridden, not redefined. The sanitizer and
  # fuzz builds leave it out: AddressSanitizer intercepts only a few of the
  # __*_chk functions that fortified calls are rerouted to (the printf
  # family), so it would see less of memcpy and the like, whose bounds it
  # checks itself more exactly. The stack protector, PIE and RELRO do not
  # get in the sanitizers' way and stay on there.
  if(NOT TERN_SANITIZE AND NOT TERN_FUZZ)
    set(optimised "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")
    target_compile_options(${target} PRIVATE
      "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
  target_link_options(${target} PRIVATE LINKER:-z,relro,-z,now)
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
