# The Debian package: `cpack -G DEB` in the build folder makes
# lumora-scheduler_<version>_<arch>.deb from the install rules: lumora-host
# with the Scheduler plugin in its plugin folder, lumora-cron, the cron-format
# page and the host's desktop entry. Its dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LUMORA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumora")
set(CPACK_PACKAGE_CONTACT "Lumora developers <dev@lumora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cron-style scheduler plugin for the Lumora RGB-lighting host")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Runs lighting actions (load a saved profile, switch every light off,\n"
    "trigger an effect) at times given by six-field cron expressions, each\n"
    "task in its own tab with a live countdown. Includes lumora-host, a\n"
    "stand-in host with simulated devices, and lumora-cron, a command-line\n"
    "tool for cron expressions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LUMORA_PROJECT_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The plugin reads Qt's private tab-bar records (scheduler/view/BulkTabs.cpp): the
# exact Qt ABI it was built against, as Debian names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qtbase-abi-${Qt5Core_VERSION_MAJOR}-${Qt5Core_VERSION_MINOR}-${Qt5Core_VERSION_PATCH}")

# The copyright file (machine-readable) and the changelog, where Debian keeps
# them. A package whose version has no Debian revision is native, so its
# changelog is changelog.gz; the newest entry must name the project's version.
set(LUMORA_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${LUMORA_CHANGELOG} LUMORA_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT LUMORA_CHANGELOG_TOP MATCHES "^${CPACK_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${LUMORA_CHANGELOG_TOP}': "
                      "add an entry for version ${PROJECT_VERSION}")
endif()
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${CMAKE_COMMAND} -E copy ${LUMORA_CHANGELOG} ${PROJECT_BINARY_DIR}/packaging/changelog
  COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${LUMORA_CHANGELOG}
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(lumora_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
