# Manual pages made at build time from a program's own --help by help2man, so
# that they say what the program says, gzipped and installed into man1.
find_program(LUMORA_HELP2MAN help2man)
find_program(LUMORA_GZIP gzip)
if(NOT LUMORA_HELP2MAN OR NOT LUMORA_GZIP)
  message(WARNING "help2man or gzip not found (scripts/deps.sh installs them): "
                  "the programs' manual pages are left out")
endif()

# lumora_add_man_page(TARGET NAME): the page of executable TARGET, NAME being
# its one-line summary.
function(lumora_add_man_page target name)
  if(NOT LUMORA_HELP2MAN OR NOT LUMORA_GZIP)
    return()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  # Run by its bare name from PATH, as a user would run it: the usage line
  # names argv[0]. The configuration folder the host's help names is the
  # user's, not the builder's.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:${target}>:/usr/local/bin:/usr/bin:/bin"
            "XDG_CONFIG_HOME=~/.config" ASAN_OPTIONS=detect_leaks=0
            ${LUMORA_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
            --name=${name} --output=${page} ${target}
    COMMAND ${LUMORA_GZIP} -9nf ${page}
    DEPENDS ${target}
    COMMENT "Manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
