# Install rules, included from the top-level CMakeLists.txt once every
# target exists (the layout is set in VelkorinInstall.cmake).
#
# Four components, each packed as its own Debian package
# (VelkorinPackage.cmake):
#   velkorin_runtime     velkorin       the programs, their manual pages and
#                                       the documents; every install() rule
#                                       without a COMPONENT lands here
#   velkorin_bench       velkorin-bench the speed suite kestral-bench, which
#                                       alone needs Google Benchmark
#   kestral_runtime      libkestral0    the shared libraries of a
#                                       BUILD_SHARED_LIBS build, which the
#                                       programs then load; empty when static
#   kestral_development  libkestral-dev the static libraries or the shared
#                                       ones' links for the linker, the
#                                       headers, the CMake package config and
#                                       the pkg-config file
# A plain cmake --install installs them all. Each package's directory under
# share/doc holds its copyright (share/doc/<package>/copyright) and its
# changelog.

include(CMakePackageConfigHelpers)

set(VELKORIN_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kestral)

# The programs and their manual pages; their RUNPATH is set for the install
# (CMAKE_INSTALL_RPATH, VelkorinInstall.cmake).
install(TARGETS velkorin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
velkorin_install_manual(${PROJECT_SOURCE_DIR}/doc/velkorin.1)
foreach(tool IN ITEMS velkorin-chart kestral-accuracy kestral-probe)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    velkorin_install_manual(${PROJECT_SOURCE_DIR}/doc/${tool}.1)
  endif()
endforeach()
if(TARGET kestral-bench)
  install(TARGETS kestral-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT velkorin_bench)
  velkorin_install_manual(${PROJECT_SOURCE_DIR}/doc/kestral-bench.1 COMPONENT velkorin_bench)
endif()

# The documents as the README links them: the README, the developers' guide
# and the doc/ pages with their figures and sample reports, in the same
# relative places, so that every link of the installed README resolves.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CONTRIBUTING.md
  DESTINATION ${VELKORIN_DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/ DESTINATION ${VELKORIN_DOC_DIR}/doc)
# The accuracy page's scripts for spreading a run over cores, hosts or a
# Slurm array, as examples beside the page that links them.
install(FILES ${PROJECT_SOURCE_DIR}/tools/accuracy/run-parallel.sh ${PROJECT_SOURCE_DIR}/tools/accuracy/slurm-float.sh
  DESTINATION ${VELKORIN_DOC_DIR}/tools/accuracy)

# Each package's copyright, in Debian's machine-readable form made from
# LICENSE, and its changelog (cmake/debian/changelog, compressed).
set(VELKORIN_PACKAGE_COMPONENTS velkorin_runtime kestral_development)
if(TARGET kestral-bench)
  list(APPEND VELKORIN_PACKAGE_COMPONENTS velkorin_bench)
endif()
if(BUILD_SHARED_LIBS)
  list(APPEND VELKORIN_PACKAGE_COMPONENTS kestral_runtime)
endif()
set(VELKORIN_PACKAGE_velkorin_runtime velkorin)
set(VELKORIN_PACKAGE_velkorin_bench velkorin-bench)
set(VELKORIN_PACKAGE_kestral_runtime libkestral${PROJECT_VERSION_MAJOR})
set(VELKORIN_PACKAGE_kestral_development libkestral-dev)

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE velkorin_license_lines)
list(GET velkorin_license_lines 0 velkorin_license_title)
if(NOT velkorin_license_title STREQUAL "MIT License")
  message(FATAL_ERROR "LICENSE is no longer the MIT License: give its Debian name in ${CMAKE_CURRENT_LIST_FILE}")
endif()
file(READ ${PROJECT_SOURCE_DIR}/LICENSE velkorin_license)
if(NOT velkorin_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no 'Copyright (c) YEAR HOLDER' line followed by the terms")
endif()
set(velkorin_copyright_holder "${CMAKE_MATCH_1}")
# The terms as a field's continuation: each line indented, a blank line as " .".
string(REGEX REPLACE "\n\n" "\n.\n" velkorin_license_terms "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n" "\n " velkorin_license_terms " ${velkorin_license_terms}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${velkorin_copyright_holder}\n"
  "License: Expat\n"
  "${velkorin_license_terms}\n")

# What lintian reports on the shared libraries' package and is meant so,
# each with its reason.
if(BUILD_SHARED_LIBS)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/libkestral.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME ${VELKORIN_PACKAGE_kestral_runtime}
    COMPONENT kestral_runtime)
endif()

foreach(component IN LISTS VELKORIN_PACKAGE_COMPONENTS)
  set(dir ${CMAKE_INSTALL_DATADIR}/doc/${VELKORIN_PACKAGE_${component}})
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${dir} COMPONENT ${component})
  velkorin_install_compressed(${PROJECT_SOURCE_DIR}/cmake/debian/changelog DESTINATION ${dir}
    COMPONENT ${component})
endforeach()

# The libraries: kestral and reference static, or shared with the SONAME
# of the major version and its links; kestral::startup always static, with
# the runtime it draws the box through (kestral::platform, of which a user
# includes no header). The libraries need no search path of their own: they
# load none of each other.
set_target_properties(kestral reference PROPERTIES INSTALL_RPATH "")
install(TARGETS kestral reference kestral_startup platform
  EXPORT kestralTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT kestral_development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT kestral_runtime
    NAMELINK_COMPONENT kestral_development
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT kestral_development)
install(EXPORT kestralTargets
  NAMESPACE kestral::
  DESTINATION ${VELKORIN_CONFIG_DIR}
  COMPONENT kestral_development)

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/kestralConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kestralConfig.cmake
  INSTALL_DESTINATION ${VELKORIN_CONFIG_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/kestralConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/kestralConfig.cmake
  ${PROJECT_BINARY_DIR}/kestralConfigVersion.cmake
  DESTINATION ${VELKORIN_CONFIG_DIR}
  COMPONENT kestral_development)

# kestral.pc finds its prefix from its own place (${pcfiledir}), so the same
# file serves an install under any prefix and the package under /usr.
# An absolute libdir or includedir given by the builder is kept as it is.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VELKORIN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH VELKORIN_PC_UP "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" VELKORIN_PC_UP "${VELKORIN_PC_UP}")
  set(VELKORIN_PC_PREFIX "\${pcfiledir}/${VELKORIN_PC_UP}")
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(VELKORIN_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(VELKORIN_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# The reference functions call the C library's libm: a shared libreference
# says so itself, a static one needs -lm on the link line of a C program.
if(BUILD_SHARED_LIBS)
  set(VELKORIN_PC_LIBS_STATIC "")
  set(VELKORIN_PC_LIBS_PRIVATE "Libs.private: -lm\n")
else()
  set(VELKORIN_PC_LIBS_STATIC " -lm")
  set(VELKORIN_PC_LIBS_PRIVATE "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/kestral.pc.in ${PROJECT_BINARY_DIR}/kestral.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kestral.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT kestral_development)
