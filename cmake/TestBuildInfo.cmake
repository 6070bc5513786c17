# The build information follows the commit: in a scratch repository, the
# header names the commit checked out, is left untouched (not even its time
# stamp) while the commit stays, and names the next commit once there is one.
# Run as
#   cmake -DWORK_DIR=<scratch> -DTEMPLATE=<BuildInfo.h.in> -DGIT_EXECUTABLE=<git>
#         -P TestBuildInfo.cmake
set(repo ${WORK_DIR}/repo)
set(header ${WORK_DIR}/BuildInfo.h)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${repo})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${repo} RESULT_VARIABLE result
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}): ${out}")
  endif()
endfunction()

function(commit message)
  run(${GIT_EXECUTABLE} -c user.name=Builder -c user.email=builder@lumora.example
      commit -q --allow-empty -m ${message})
endfunction()

function(generate)
  run(${CMAKE_COMMAND} -DSOURCE_DIR=${repo} -DTEMPLATE=${TEMPLATE} -DOUTPUT=${header}
      -DGIT_EXECUTABLE=${GIT_EXECUTABLE} -DPROJECT_VERSION=1.2 -P ${CMAKE_CURRENT_LIST_DIR}/GenerateBuildInfo.cmake)
endfunction()

# Fails unless the header names the repository's present commit and branch.
function(expect_head)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD WORKING_DIRECTORY ${repo}
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(READ ${header} text)
  string(REGEX MATCH "kCommitId = \"([^\"]*)\"" _ "${text}")
  if(NOT CMAKE_MATCH_1 STREQUAL head OR head STREQUAL "")
    message(FATAL_ERROR "The header names commit '${CMAKE_MATCH_1}', the repository is at '${head}'")
  endif()
  if(NOT text MATCHES "kBranch = \"work\"" OR NOT text MATCHES "kVersion = \"1.2\"")
    message(FATAL_ERROR "Branch or version missing from the header:\n${text}")
  endif()
endfunction()

run(${GIT_EXECUTABLE} init -q -b work .)
commit(first)
generate()
expect_head()

# Set back to a known time: a rewrite, even with the same text, would move it
# and rebuild everything that includes the header.
run(touch -d @1000000000 ${header})
generate()
file(TIMESTAMP ${header} stamp "%s" UTC)
if(NOT stamp STREQUAL "1000000000")
  message(FATAL_ERROR "The header was written again for the same commit")
endif()

commit(second)
generate()
expect_head()
message(STATUS "The build information follows the commit")
