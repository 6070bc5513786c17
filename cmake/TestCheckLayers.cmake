# The layer check itself: quiet on a tree that keeps to the layers, and
# naming the file and the layer when the runner reaches into the panel. Run as
#   cmake -DCHECK=<CheckLayers.cmake> -DSCRATCH=<empty folder> -P TestCheckLayers.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(WRITE ${SCRATCH}/host_api/Contract.h "#pragma once\n")
file(WRITE ${SCRATCH}/scheduler/view/Panel.h "#include \"Runner.h\"\n")
file(WRITE ${SCRATCH}/scheduler/tasks/Runner.h "#include \"Contract.h\"\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SCRATCH} -P ${CHECK}
                RESULT_VARIABLE clean_result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT clean_result EQUAL 0)
  message(FATAL_ERROR "a tree in order was refused:\n${err}")
endif()

file(WRITE ${SCRATCH}/scheduler/tasks/Runner.cpp "#include \"Runner.h\"\n#include \"Panel.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SCRATCH} -P ${CHECK}
                RESULT_VARIABLE upward_result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(upward_result EQUAL 0)
  message(FATAL_ERROR "the runner including the panel's header passed the check")
endif()
if(NOT err MATCHES "scheduler/tasks/Runner.cpp includes Panel.h \\(layer scheduler/view\\)")
  message(FATAL_ERROR "the refusal does not name the file and the layer:\n${err}")
endif()
