# CPack settings, included from the top-level CMakeLists.txt of a top-level
# build after the install rules: cpack -G DEB in the build directory makes
# one Debian package per component of the install (VelkorinInstallRules.cmake),
# under /usr:
#   velkorin_<version>_<arch>.deb        the programs, manual pages, documents
#   velkorin-bench_<version>_<arch>.deb  kestral-bench, where it is built
#   libkestral0_<version>_<arch>.deb     the shared libraries (shared build)
#   libkestral-dev_<version>_<arch>.deb  headers, CMake and pkg-config files
#
# Another part of the project that needs a Debian package at run time
# (python3 for a script, ...) names it for the main package with
#   set_property(GLOBAL APPEND PROPERTY VELKORIN_DEBIAN_DEPENDS "python3-scipy")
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

# The packages' names and descriptions: a synopsis line, then the long part.
# The summary is CPack's default, which CPackDeb recognises and does not put
# before a component's description as its synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
foreach(component IN LISTS VELKORIN_PACKAGE_COMPONENTS)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${VELKORIN_PACKAGE_${component}})
endforeach()
string(JOIN "\n" CPACK_DEBIAN_VELKORIN_RUNTIME_DESCRIPTION
  "timing benchmark of the KESTRAL x87 math library"
  "velkorin identifies the x87 coprocessor, then times N + 1 calls of each of"
  "the 28 functions of the KESTRAL library against N + 1 calls of a plain"
  "reference implementation, and writes both times and their ratio to the"
  "screen and to VELKORIN.DAT."
  "The package also holds velkorin-chart, which draws the ratios of reports"
  "as an SVG chart, velkorin-compare, which compares runs row by row with a"
  "statistical test, kestral-accuracy, which scores the library's results"
  "against MPFR, where they were built, and kestral-probe, which tells"
  "whether the x87 it runs on computes the bits recorded on a processor,"
  "with the project's documents.")
string(JOIN "\n" CPACK_DEBIAN_VELKORIN_BENCH_DESCRIPTION
  "speed suite of the KESTRAL x87 math library"
  "kestral-bench times every KESTRAL routine on both coprocessor paths"
  "against its instructions written inline, its reference function and the"
  "C library's counterparts, in cycles and nanoseconds per call, with"
  "Google Benchmark.")
string(JOIN "\n" CPACK_DEBIAN_KESTRAL_RUNTIME_DESCRIPTION
  "KESTRAL x87 math library and its reference functions"
  "The shared libraries libkestral, the 28 functions of the KESTRAL library"
  "computed on the x87 coprocessor on its 80387 or 80287-compatible path,"
  "and libreference, plain implementations of the same functions.")
string(JOIN "\n" CPACK_DEBIAN_KESTRAL_DEVELOPMENT_DESCRIPTION
  "KESTRAL x87 math library and its reference functions (development files)"
  "The C++ and C headers of the KESTRAL library and of its reference"
  "functions, a CMake package config (find_package(kestral)) and a"
  "pkg-config file (kestral.pc); the libraries to link, and the static"
  "start-up library that draws the coprocessor box.")
set(CPACK_DEBIAN_KESTRAL_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_KESTRAL_DEVELOPMENT_PACKAGE_SECTION libdevel)

# The main package's dependencies that no binary shows.
get_property(velkorin_depends GLOBAL PROPERTY VELKORIN_DEBIAN_DEPENDS)
if(velkorin_depends)
  list(REMOVE_DUPLICATES velkorin_depends)
  list(JOIN velkorin_depends ", " CPACK_DEBIAN_VELKORIN_RUNTIME_PACKAGE_DEPENDS)
endif()

if(BUILD_SHARED_LIBS)
  # The programs and the development files depend on the shared libraries'
  # package of the same version. dpkg-shlibdeps finds the libraries in the
  # build tree, since they are packed apart from the programs.
  set(CPACK_COMPONENT_VELKORIN_RUNTIME_DEPENDS kestral_runtime)
  set(CPACK_COMPONENT_VELKORIN_BENCH_DEPENDS kestral_runtime)
  set(CPACK_COMPONENT_KESTRAL_DEVELOPMENT_DEPENDS kestral_runtime)
  get_target_property(kestral_dir kestral BINARY_DIR)
  get_target_property(reference_dir reference BINARY_DIR)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${kestral_dir} ${reference_dir})
  # The libraries' package: a shlibs file, for the packages built on it,
  # and the loader's cache refreshed by dpkg's ldconfig trigger; lintian's
  # notes on it are in cmake/debian/libkestral.lintian-overrides.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_KESTRAL_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
endif()

include(CPack)
