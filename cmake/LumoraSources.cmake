# lumora_existing(OUT file...): the given files that exist, so a target can be
# declared before all of its sources are written.
function(lumora_existing out)
  set(found)
  foreach(f IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      list(APPEND found ${f})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
