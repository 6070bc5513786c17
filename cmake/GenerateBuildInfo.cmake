# Writes the build information header (scheduler/shell/BuildInfo.h.in) at build
# time, so that it names the commit that was built. The header is replaced
# only when its text changes, so an unchanged commit rebuilds nothing. Run as
#   cmake -DSOURCE_DIR=<tree> -DTEMPLATE=<BuildInfo.h.in> -DOUTPUT=<header>
#         [-DGIT_EXECUTABLE=<git>] [-D<setting>=<value>...] -P GenerateBuildInfo.cmake
# where the settings are the template's other fields, known at configure time.
set(LUMORA_GIT_COMMIT_ID "")
set(LUMORA_GIT_COMMIT_DATE "")
set(LUMORA_GIT_BRANCH "")
# The tree's own checkout only (.git is a folder, or a file in a worktree):
# never that of a folder around an unpacked source tree.
if(GIT_EXECUTABLE AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE LUMORA_GIT_COMMIT_ID
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cd --date=iso-strict
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE LUMORA_GIT_COMMIT_DATE
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --abbrev-ref HEAD
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE LUMORA_GIT_BRANCH
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
string(TIMESTAMP LUMORA_BUILD_DATE "%Y-%m-%d" UTC)

configure_file(${TEMPLATE} ${OUTPUT}.new @ONLY)
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
