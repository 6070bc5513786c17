# Fails when a source file includes a header of a layer above its own.
# Layers, bottom to top: host_api, cronkit, the scheduler's libraries in their
# own order, plugin, host. Run as
#   cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake
# A header is known by its file name, which is unique across the layers. The
# scheduler's libraries also keep to their own include directories, so that a
# reach across the grain does not compile; this check also catches a reach
# upwards that a header on a shared path would let through.
set(layers host_api cronkit
    scheduler/timeutils_core scheduler/timeutils scheduler/shell
    scheduler/storage scheduler/sun scheduler/triggers scheduler/tasks scheduler/rules scheduler/form scheduler/view
    plugin host)

set(index 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR}/${layer}
       ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.h.in)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    string(REGEX REPLACE "\\.in$" "" name "${name}")
    set(owner_of_${name} ${index})
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

set(violations "")
set(index 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp
       ${SOURCE_DIR}/${layer}/*.h.in)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" included "${line}")
      get_filename_component(name "${included}" NAME)
      if(DEFINED owner_of_${name} AND owner_of_${name} GREATER index)
        list(GET layers ${owner_of_${name}} above)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(APPEND violations "  ${shown} includes ${included} (layer ${above})\n")
      endif()
    endforeach()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

if(violations)
  message(FATAL_ERROR "Includes from a layer above:\n${violations}")
endif()
message(STATUS "Layers in order: ${layers}")
