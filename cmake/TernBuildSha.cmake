# Writes the header that names the commit a binary is built from. Run at every
# build (cmake -P), it touches the header only when the commit changed, so a
# build with nothing new recompiles nothing.
#
#   cmake -DSOURCE_DIR=<repository> -DOUTPUT=<header> -P TernBuildSha.cmake
#
# Outside a git checkout (a source archive) the identifier is "unknown".
execute_process(COMMAND git rev-parse --short HEAD
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE sha OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0 OR NOT sha)
  set(sha unknown)
endif()

set(text "// Generated at build time by cmake/TernBuildSha.cmake.\n#define DHCPRC_BUILD_SHA \"${sha}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
