# Compiler and linker settings of the project's own targets: warnings, and the
# sanitizers LUMORA_SANITIZE asks for. They reach the targets this project
# defines (lumora_use_flags below), never imported libraries or CMake's own
# compiler checks.
add_library(lumora_flags INTERFACE)
add_library(lumora::flags ALIAS lumora_flags)
target_compile_options(lumora_flags INTERFACE -Wall -Wextra -Wshadow)
# CI builds with it, so that a warning fails the build there; off by default,
# so that a newer compiler's new warnings do not stop a user's build.
option(LUMORA_WERROR "Treat compiler warnings as errors" OFF)
if(LUMORA_WERROR)
  target_compile_options(lumora_flags INTERFACE -Werror)
endif()
# GCC 12, optimising, warns of an overlap inside libstdc++'s own string
# concatenation that cannot happen (GCC bug 105329), in every Release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(lumora_flags INTERFACE -Wno-restrict)
endif()

string(TOLOWER "${LUMORA_SANITIZE}" LUMORA_SANITIZE_LOWER)
if(LUMORA_SANITIZE_LOWER STREQUAL "thread")
  if(LUMORA_BUILD_FUZZERS)
    message(FATAL_ERROR "The fuzzer is built with AddressSanitizer, which ThreadSanitizer excludes: "
                        "configure with -DLUMORA_BUILD_FUZZERS=OFF or -DLUMORA_SANITIZE=ON")
  endif()
  target_compile_options(lumora_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(lumora_flags INTERFACE -fsanitize=thread)
elseif(LUMORA_SANITIZE)
  target_compile_options(lumora_flags INTERFACE
                         -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(lumora_flags INTERFACE -fsanitize=address,undefined)
endif()

# lumora_use_flags(DIR): links lumora::flags into every target that compiles
# or links code and is defined in DIR or a folder below it. Called once, after
# the last add_subdirectory, so that no target can be missed.
function(lumora_use_flags dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE lumora::flags)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    lumora_use_flags(${subdir})
  endforeach()
endfunction()
