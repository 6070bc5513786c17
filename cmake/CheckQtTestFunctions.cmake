# Fails when a Qt Test executable's test functions are not exactly those its
# CTest cases run, so that a function added later cannot go unrun. Run as
#   cmake -DEXECUTABLE=<exe> -DFUNCTIONS=<f1;f2;...> -P CheckQtTestFunctions.cmake
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ${EXECUTABLE} -functions
                OUTPUT_VARIABLE listed RESULT_VARIABLE result
                ERROR_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} -functions failed: ${result}")
endif()
string(REGEX REPLACE "\\(\\)" "" listed "${listed}")
string(REGEX REPLACE "[\r\n]+" ";" listed "${listed}")
list(REMOVE_ITEM listed "")
list(SORT listed)
set(expected ${FUNCTIONS})
list(SORT expected)
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "test functions: ${listed}\nCTest cases run: ${expected}")
endif()
