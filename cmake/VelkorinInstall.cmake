# Install rules, included from the top-level CMakeLists.txt.
#
# Three components: velkorin_runtime (the programs, the manual page, the
# docs), kestral_runtime (the shared libraries of a BUILD_SHARED_LIBS build,
# which the programs then load; empty in a static build) and
# kestral_development (the static libraries or the shared libraries' links
# for the linker, the headers, the CMake package config and the pkg-config
# file). A plain cmake --install installs all three.

include(CMakePackageConfigHelpers)

set(VELKORIN_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kestral)
set(VELKORIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/velkorin)

# The program, and the tools beside it where they are built.
install(TARGETS velkorin
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT velkorin_runtime)
foreach(tool IN ITEMS velkorin-chart kestral-accuracy kestral-bench)
  if(TARGET ${tool})
    install(TARGETS ${tool}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT velkorin_runtime)
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/doc/velkorin.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT velkorin_runtime)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${VELKORIN_DOC_DIR} COMPONENT velkorin_runtime)

# The libraries: kestral and reference static, or shared with the SONAME
# of the major version and its links; kestral::startup always static, with
# the runtime it draws the box through (kestral::platform, of which a user
# includes no header). Installed files carry no RPATH: the libraries need
# none, and a program finds them where the system's loader looks.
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
