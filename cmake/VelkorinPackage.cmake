# CPack settings, included from the top-level CMakeLists.txt of a top-level
# build after the install rules: cpack -G DEB in the build directory makes
# one Debian package per component of the install (VelkorinInstallRules.cmake),
# under /usr, with the names, split and descriptions of debian/control:
#   velkorin_<version>_<arch>.deb        velkorin
#   velkorin-tools_<version>_<arch>.deb  kestral-probe, kestral-accuracy,
#                                        velkorin-chart, velkorin-compare
#   velkorin-doc_<version>_all.deb       the documents
#   velkorin-bench_<version>_<arch>.deb  kestral-bench, where it is built
#   libkestral0_<version>_<arch>.deb     the shared libraries (shared build)
#   libkestral-dev_<version>_<arch>.deb  headers, CMake and pkg-config files
# dpkg-buildpackage on debian/ makes the same packages from the same install
# rules; these serve a build of the checkout as it is (a 32-bit one
# included) without a source package.
#
# Another part of the project that needs a Debian package at run time
# (python3 for a script, ...) names it for its component's package with
#   set_property(GLOBAL APPEND PROPERTY VELKORIN_DEBIAN_DEPENDS_<component> "python3-scipy")
# anywhere before this file is included; the libraries the programs link are
# found by dpkg-shlibdeps.

set(VELKORIN_PACKAGE_MAINTAINER "The velkorin developers <velkorin@example.org>"
  CACHE STRING "Maintainer field of the Debian packages: Name <address>")

set(CPACK_PACKAGE_NAME velkorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The velkorin developers")
set(CPACK_PACKAGE_CONTACT "${VELKORIN_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# Debian ships its programs and libraries stripped.
set(CPACK_STRIP_FILES ON)
# ... and without the compiler's .comment sections (as dh_strip leaves them).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack/strip_comments.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${VELKORIN_PACKAGE_COMPONENTS})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The architecture of the binaries, not of the host that packs them: i386
# from a 32-bit build (cmake/i386.cmake) on an x86-64 machine.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VELKORIN_DEBIAN_ARCH})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELKORIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# The programs' library dependencies (libstdc++, MPFR for the accuracy tool,
# Google Benchmark for the speed suite) are read off the binaries of each
# package when dpkg-shlibdeps is there.
find_program(VELKORIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(VELKORIN_DPKG_SHLIBDEPS)
if(VELKORIN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The packages' names, sections and descriptions, as debian/control gives
# them: a synopsis line, then the long part. The summary is CPack's default,
# which CPackDeb recognises and does not put before a component's
# description as its synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
file(READ ${PROJECT_SOURCE_DIR}/debian/control velkorin_control)
string(REGEX REPLACE "\n\n+" ";" velkorin_stanzas "${velkorin_control}")
foreach(component IN LISTS VELKORIN_PACKAGE_COMPONENTS)
  string(TOUPPER ${component} upper)
  set(package ${VELKORIN_PACKAGE_${component}})
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(stanza "")
  foreach(candidate IN LISTS velkorin_stanzas)
    if(candidate MATCHES "(^|\n)Package: ${package}\n")
      set(stanza "${candidate}")
    endif()
  endforeach()
  if(NOT stanza MATCHES "\nDescription: ([^\n]*)((\n [^\n]*)*)")
    message(FATAL_ERROR "debian/control has no Description of ${package}")
  endif()
  set(description "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  # Continuation lines lose their leading space; " ." is a blank line.
  string(REPLACE "\n ." "\n" description "${description}")
  string(REPLACE "\n " "\n" description "${description}")
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${description}")
  if(stanza MATCHES "\nSection: ([^\n]*)")
    set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${CMAKE_MATCH_1})
  endif()
  if(stanza MATCHES "\nArchitecture: all\n")
    set(CPACK_DEBIAN_${upper}_PACKAGE_ARCHITECTURE all)
  endif()
  # The package's dependencies that no binary shows.
  get_property(depends GLOBAL PROPERTY VELKORIN_DEBIAN_DEPENDS_${component})
  if(depends)
    list(REMOVE_DUPLICATES depends)
    list(JOIN depends ", " CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS)
  endif()
endforeach()

if(BUILD_SHARED_LIBS)
  # The programs and the development files depend on the shared libraries'
  # package of the same version. dpkg-shlibdeps finds the libraries in the
  # build tree, since they are packed apart from the programs.
  set(CPACK_COMPONENT_VELKORIN_RUNTIME_DEPENDS kestral_runtime)
  set(CPACK_COMPONENT_VELKORIN_TOOLS_DEPENDS kestral_runtime)
  set(CPACK_COMPONENT_VELKORIN_BENCH_DEPENDS kestral_runtime)
  set(CPACK_COMPONENT_KESTRAL_DEVELOPMENT_DEPENDS kestral_runtime)
  get_target_property(kestral_dir kestral BINARY_DIR)
  get_target_property(reference_dir reference BINARY_DIR)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${kestral_dir} ${reference_dir})
  # The libraries' package: a shlibs file and debian/'s symbols file, for
  # the packages built on it, and the loader's cache refreshed by dpkg's
  # ldconfig trigger; lintian's notes on it are in
  # cmake/cpack/libkestral0.lintian-overrides. A control file keeps its
  # name in the package, so the symbols file is copied as "symbols".
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  configure_file(${PROJECT_SOURCE_DIR}/debian/libkestral0.symbols ${PROJECT_BINARY_DIR}/cpack/symbols COPYONLY)
  set(CPACK_DEBIAN_KESTRAL_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/cmake/cpack/triggers ${PROJECT_BINARY_DIR}/cpack/symbols)
endif()

include(CPack)
