# CPack settings, included from the top-level CMakeLists.txt of a top-level
# build: cpack -G DEB in the build directory makes velkorin_<version>_<arch>.deb
# holding every component of the install under /usr.

set(CPACK_PACKAGE_NAME velkorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The velkorin developers")
set(CPACK_PACKAGE_CONTACT "The velkorin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "velkorin identifies the x87 coprocessor, then times N + 1 calls of each of"
  "the 28 functions of the KESTRAL library against N + 1 calls of a plain"
  "reference implementation, and writes both times and their ratio to the"
  "screen and to VELKORIN.DAT."
  "The package also holds the KESTRAL and reference libraries, with their"
  "C++ and C headers, a CMake package config and a pkg-config file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The architecture of the binaries, not of the host that packs them: i386
# from a 32-bit build (cmake/i386.cmake) on an x86-64 machine.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VELKORIN_DEBIAN_ARCH})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The velkorin developers")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# The programs' library dependencies (libstdc++, and MPFR where the accuracy
# tool is packed) are read off the binaries when dpkg-shlibdeps is there.
find_program(VELKORIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(VELKORIN_DPKG_SHLIBDEPS)
if(VELKORIN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# Shared libraries get a shlibs file (and ldconfig runs on installing), and
# the programs' dependency on them is found inside the package.
if(BUILD_SHARED_LIBS)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${CMAKE_INSTALL_LIBDIR})
endif()

# velkorin-compare is a Python program: Debian's interpreter and its scipy.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, python3-scipy")

include(CPack)
