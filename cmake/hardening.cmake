# The shell is meant as a login shell and the editors are run by root in
# directories others may fill: optimised builds get Debian's hardening, the
# flags dpkg-buildflags gives with every hardening feature on (stack
# protector, fortified C library calls, format checks, read-only relocations
# bound at start; executables are position-independent by the compiler's
# default). Taking them from dpkg-buildflags keeps them the distribution's own.
# Without -g and -O2: the build type sets the optimisation, and the package is
# stripped anyway. Not for the sanitizer and fuzz builds: fortified calls get
# in the way of AddressSanitizer's own checks of the same calls, and the Debug
# build's -O0 cannot fortify at all.
option(TARVO_HARDENING "Optimised builds take dpkg-buildflags' hardening flags" ON)

function(tarvo_dpkg_buildflag flag out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "DEB_${flag}_MAINT_STRIP=-g -O2" ${TARVO_DPKG_BUILDFLAGS} --get ${flag}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

if(TARVO_HARDENING AND NOT TARVO_SANITIZE AND NOT TARVO_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  find_program(TARVO_DPKG_BUILDFLAGS dpkg-buildflags)
  if(TARVO_DPKG_BUILDFLAGS)
    tarvo_dpkg_buildflag(CPPFLAGS cppflags)
    tarvo_dpkg_buildflag(CXXFLAGS cxxflags)
    tarvo_dpkg_buildflag(LDFLAGS ldflags)
    add_compile_options(${cppflags} ${cxxflags})
    add_link_options(${ldflags})
    list(JOIN cppflags " " shown_cpp)
    list(JOIN cxxflags " " shown_cxx)
    list(JOIN ldflags " " shown_ld)
    message(STATUS "Hardening from dpkg-buildflags: ${shown_cpp} ${shown_cxx} ${shown_ld}")
  else()
    message(WARNING "no dpkg-buildflags (dpkg-dev): the programs are built without hardening flags")
  endif()
endif()
