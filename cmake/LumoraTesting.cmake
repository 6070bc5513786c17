# Small helpers so every test target is declared the same way.
include(GoogleTest)

# The test executable NAME of ARG_SOURCES and ARG_LIBS and the libraries
# given after NAME, and ARG_TIMEOUT (600 s unless given); for the two below.
macro(lumora_test_executable name)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
endmacro()

# add_lumora_gtest(NAME SOURCES... LIBS ...): a GoogleTest executable, each TEST a CTest case.
function(add_lumora_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  lumora_test_executable(${name} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# add_lumora_qttest(NAME SOURCES... LIBS ... [FUNCTIONS f...]): a Qt Test
# executable run on the offscreen platform. With FUNCTIONS, each listed test
# function is a CTest case of its own, NAME.f, so that slow ones (those that
# start processes) run side by side; the list must name every function.
function(add_lumora_qttest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;FUNCTIONS" ${ARGN})
  lumora_test_executable(${name} Qt5::Test Qt5::Widgets)
  set(cases "")
  if(ARG_FUNCTIONS)
    foreach(function IN LISTS ARG_FUNCTIONS)
      add_test(NAME ${name}.${function} COMMAND ${name} ${function})
      list(APPEND cases ${name}.${function})
    endforeach()
    string(REPLACE ";" "\\;" functions "${ARG_FUNCTIONS}")
    add_test(NAME ${name}.all_functions_run
             COMMAND ${CMAKE_COMMAND} -DEXECUTABLE=$<TARGET_FILE:${name}> -DFUNCTIONS=${functions}
                     -P ${PROJECT_SOURCE_DIR}/cmake/CheckQtTestFunctions.cmake)
    list(APPEND cases ${name}.all_functions_run)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(cases ${name})
  endif()
  set_tests_properties(${cases} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT ${ARG_TIMEOUT})
endfunction()
