# Manual pages, the user's guide, the install rules beyond the three programs,
# the .deb package, and the tests of all of these.
include(GNUInstallDirs)

# The pages are mdoc, written by hand; the build puts the version in their footer.
# They are installed compressed (gzip -9n: the most, and no time stamp, as a
# package's pages must be); the tests read the plain ones.
file(GLOB TARVO_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-8])
set(TARVO_BUILT_MAN_PAGES)
foreach(page ${TARVO_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  set(built ${PROJECT_BINARY_DIR}/man/${name})
  add_custom_command(OUTPUT ${built} ${built}.gz
    COMMAND ${CMAKE_COMMAND} -DIN=${page} -DOUT=${built} -DVERSION=${PROJECT_VERSION}
            -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
    COMMAND gzip -9nkf ${built}
    DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
    COMMENT "Manual page ${name}")
  list(APPEND TARVO_BUILT_MAN_PAGES ${built})
  install(FILES ${built}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man ALL DEPENDS ${TARVO_BUILT_MAN_PAGES})

install(TARGETS tarvo-sample RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The user's guide and the shell's page, as the package's readers get them
# (cmake/user_doc.pl says what it leaves out).
set(TARVO_USER_DOCS)
foreach(doc guide.md shell.md)
  set(built ${PROJECT_BINARY_DIR}/doc/${doc})
  add_custom_command(OUTPUT ${built}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND perl ${PROJECT_SOURCE_DIR}/cmake/user_doc.pl ${PROJECT_SOURCE_DIR}/docs/${doc} ${built}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${doc} ${PROJECT_SOURCE_DIR}/cmake/user_doc.pl
    COMMENT "Installed copy of ${doc}")
  list(APPEND TARVO_USER_DOCS ${built})
endforeach()
add_custom_target(user_docs ALL DEPENDS ${TARVO_USER_DOCS})
install(FILES ${TARVO_USER_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The one maintainer address: the package's Maintainer field, its copyright
# file's contact and its changelog's signature. A placeholder domain of the
# kind reserved for examples, until the project has an address of its own.
set(TARVO_MAINTAINER "TARVO maintainers <tarvo@example.org>")
set(TARVO_RELEASE_DATE "Thu, 31 Dec 2026 12:00:00 +0000")
# A machine-readable copyright file opens with the format's address; it is
# taken from the build machine's own dpkg, whose copyright file has that form,
# so that no address is written into the tree.
set(TARVO_COPYRIGHT_FORMAT "")
if(EXISTS /usr/share/doc/dpkg/copyright)
  file(STRINGS /usr/share/doc/dpkg/copyright TARVO_COPYRIGHT_FORMAT REGEX "^Format: " LIMIT_COUNT 1)
endif()
if(NOT TARVO_COPYRIGHT_FORMAT)
  message(WARNING "no /usr/share/doc/dpkg/copyright to take the copyright format's address from: "
                  "the package's copyright file will not be machine-readable")
  set(TARVO_COPYRIGHT_FORMAT "Format: unknown (no dpkg on the build machine)")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  COMMENT "Package changelog")
add_custom_target(package_files ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Where bash-completion looks for a command's completion (under the prefix's
# share/, which it reads through XDG_DATA_DIRS for prefixes other than /usr).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvo-tree.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarvo-tree)

# cpack -G DEB (from the build directory) makes tarvo_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "TARVO")
set(CPACK_PACKAGE_CONTACT "${TARVO_MAINTAINER}")
# Debian's limits: a synopsis under 80 characters, description lines of at most 80.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode menu shell with its menu editor, setup and tree tool")
set(CPACK_PACKAGE_DESCRIPTION [[
tarvo shows menus of programs and scripts in a terminal and runs them.
tarvo3 edits the menu tree, its choices and their scripts; tarvo2 edits
the setup. tarvo-tree shows, checks and repairs a whole menu tree, and
exports it as one TOML file and imports it back. tarvo-sample writes a
small sample tree to try them on.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Stripped of their symbols; the build id stays (an allocated note strip keeps).
set(CPACK_STRIP_FILES ON)
# A stripped install (the package's) also drops the compiler's version notes
# (.comment), as Debian's own packages are stripped; it comes after every
# program's install and strip.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program tarvo3 tarvo2 tarvo tarvo-tree tarvo-sample)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
# The libraries the programs link, found by dpkg-shlibdeps; the terminfo entries of most terminals.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ncurses-term")
# The shell goes into /etc/shells on install and out of it on removal, through
# debianutils' add-shell and remove-shell (an essential package: no dependency).
set(TARVO_SHELL_PATH ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tarvo)
foreach(script postinst postrm)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${script}.in ${PROJECT_BINARY_DIR}/packaging/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/postinst ${PROJECT_BINARY_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(TARVO_TESTS)
  foreach(page ${TARVO_BUILT_MAN_PAGES})
    get_filename_component(name ${page} NAME)
    add_test(NAME docs.man_lint.${name} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/man_lint_test.sh ${page})
  endforeach()
  add_test(NAME docs.man_keys COMMAND perl ${PROJECT_SOURCE_DIR}/tests/docs/help_keys_test.pl
           ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/man)
  add_test(NAME docs.questions COMMAND perl ${PROJECT_SOURCE_DIR}/tests/docs/questions_test.pl ${PROJECT_SOURCE_DIR})
  add_test(NAME docs.package COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/package_test.sh
           ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  add_test(NAME docs.install_deps COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/install_deps_test.sh
           ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  add_test(NAME docs.lintian COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/lintian_test.sh ${PROJECT_BINARY_DIR})
  add_test(NAME docs.help_width COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/help_width_test.sh ${PROJECT_BINARY_DIR})
  add_test(NAME docs.hardening COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/hardening_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(docs.hardening PROPERTIES SKIP_RETURN_CODE 77)
  set_tests_properties(docs.package docs.lintian PROPERTIES TIMEOUT 120)
  set_tests_properties(docs.lintian PROPERTIES SKIP_RETURN_CODE 77)
endif()
