# Manual pages, the user's guide, the install rules beyond the three programs,
# the .deb package, and the tests of all of these.
include(GNUInstallDirs)

# The pages are mdoc, written by hand; the build puts the version in their footer.
file(GLOB TARVO_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-8])
set(TARVO_BUILT_MAN_PAGES)
foreach(page ${TARVO_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  set(built ${PROJECT_BINARY_DIR}/man/${name})
  add_custom_command(OUTPUT ${built}
    COMMAND ${CMAKE_COMMAND} -DIN=${page} -DOUT=${built} -DVERSION=${PROJECT_VERSION}
            -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
    DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
    COMMENT "Manual page ${name}")
  list(APPEND TARVO_BUILT_MAN_PAGES ${built})
  install(FILES ${built} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man ALL DEPENDS ${TARVO_BUILT_MAN_PAGES})

install(TARGETS tarvo-sample RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/docs/shell.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB (from the build directory) makes tarvo_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "TARVO")
set(CPACK_PACKAGE_CONTACT "TARVO maintainers <tarvo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode menu shell with its menu editor and program setup")
set(CPACK_PACKAGE_DESCRIPTION
    "tarvo shows menus of programs and scripts in a terminal and runs them; tarvo3 edits the\n menu tree and its scripts, tarvo2 the setup. tarvo-sample writes a sample tree.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link, found by dpkg-shlibdeps; the terminfo entries of most terminals.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ncurses-term")
include(CPack)

if(TARVO_TESTS)
  foreach(page ${TARVO_BUILT_MAN_PAGES})
    get_filename_component(name ${page} NAME)
    add_test(NAME docs.man_lint.${name} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/man_lint_test.sh ${page})
  endforeach()
  add_test(NAME docs.man_keys COMMAND perl ${PROJECT_SOURCE_DIR}/tests/docs/help_keys_test.pl
           ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/man)
  add_test(NAME docs.package COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/package_test.sh
           ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  add_test(NAME docs.install_deps COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/install_deps_test.sh
           ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set_tests_properties(docs.package PROPERTIES TIMEOUT 120)
endif()
