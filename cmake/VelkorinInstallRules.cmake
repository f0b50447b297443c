# Install rules, included from the top-level CMakeLists.txt once every
# target exists (the layout is set in VelkorinInstall.cmake).
#
# Six components, each the files of one Debian package; debian/ packs them
# from a whole install by its PACKAGE.install lists, and CPack
# (VelkorinPackage.cmake) packs each component as the package of the same
# name (tests/consumer/package_lists.cmake holds the two to each other):
#   velkorin_runtime     velkorin        velkorin and its manual page; every
#                                        install() rule without a COMPONENT
#                                        lands here
#   velkorin_tools       velkorin-tools  kestral-probe, kestral-accuracy,
#                                        velkorin-chart and velkorin-compare
#                                        with its Python modules, and their
#                                        manual pages: MPFR (the probe's and
#                                        the accuracy tool's scoring) and
#                                        scipy (the comparison's test) are
#                                        needed by these alone
#   velkorin_doc         velkorin-doc    the README, the developers' guide and
#                                        the doc/ pages with their pictures and
#                                        data, in the source tree's layout
#   velkorin_bench       velkorin-bench  the speed suite kestral-bench, which
#                                        alone needs Google Benchmark
#   kestral_runtime      libkestral0     the shared libraries of a
#                                        BUILD_SHARED_LIBS build, which the
#                                        programs then load; empty when static
#   kestral_development  libkestral-dev  the static libraries or the shared
#                                        ones' links for the linker, the
#                                        headers, the CMake package config and
#                                        the pkg-config file
# A plain cmake --install installs them all.
#
# The libraries carry the project's prefix in the system's library
# directory: libkestral, libkestral-reference, and the static
# libkestral_startup and libkestral-platform.

include(CMakePackageConfigHelpers)

set(VELKORIN_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kestral)

# The programs and their manual pages; their RUNPATH is set for the install
# (CMAKE_INSTALL_RPATH, VelkorinInstall.cmake).
install(TARGETS velkorin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
velkorin_install_manual(${PROJECT_SOURCE_DIR}/doc/velkorin.1)
# program|component
foreach(entry IN ITEMS "kestral-probe|velkorin_tools" "velkorin-chart|velkorin_tools"
                       "kestral-accuracy|velkorin_tools" "kestral-bench|velkorin_bench")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 tool)
  list(GET entry 1 component)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
    velkorin_install_manual(${PROJECT_SOURCE_DIR}/doc/${tool}.1 COMPONENT ${component})
  endif()
endforeach()

# The documents as the README links them: the README, the developers' guide
# and the doc/ pages with their figures and sample reports, in the same
# relative places, so that every link of the installed README resolves. The
# manual pages are installed once, under share/man (above), not here.
set(VELKORIN_DOC_PACKAGE_DIR ${CMAKE_INSTALL_DATADIR}/doc/velkorin-doc)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CONTRIBUTING.md
  DESTINATION ${VELKORIN_DOC_PACKAGE_DIR} COMPONENT velkorin_doc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/ DESTINATION ${VELKORIN_DOC_PACKAGE_DIR}/doc COMPONENT velkorin_doc
  PATTERN "*.[1-9]" EXCLUDE)
# The accuracy page's scripts for spreading a run over cores, hosts or a
# Slurm array, as examples beside the page that links them.
install(FILES ${PROJECT_SOURCE_DIR}/tools/accuracy/run-parallel.sh ${PROJECT_SOURCE_DIR}/tools/accuracy/slurm-float.sh
  DESTINATION ${VELKORIN_DOC_PACKAGE_DIR}/tools/accuracy COMPONENT velkorin_doc)

set(VELKORIN_PACKAGE_COMPONENTS velkorin_runtime velkorin_tools velkorin_doc kestral_development)
if(TARGET kestral-bench)
  list(APPEND VELKORIN_PACKAGE_COMPONENTS velkorin_bench)
endif()
if(BUILD_SHARED_LIBS)
  list(APPEND VELKORIN_PACKAGE_COMPONENTS kestral_runtime)
endif()
set(VELKORIN_PACKAGE_velkorin_runtime velkorin)
set(VELKORIN_PACKAGE_velkorin_tools velkorin-tools)
set(VELKORIN_PACKAGE_velkorin_doc velkorin-doc)
set(VELKORIN_PACKAGE_velkorin_bench velkorin-bench)
set(VELKORIN_PACKAGE_kestral_runtime libkestral${PROJECT_VERSION_MAJOR})
set(VELKORIN_PACKAGE_kestral_development libkestral-dev)

# For CPack, each package's copyright and changelog (debian/'s own, the
# changelog compressed) and the lintian overrides, each with its
# reason. dh installs these itself: debian/rules turns them off.
option(VELKORIN_CPACK_FILES "Install each package's copyright, changelog and lintian overrides, as CPack packs them" ON)
if(VELKORIN_CPACK_FILES)
  install(FILES ${PROJECT_SOURCE_DIR}/debian/velkorin-doc.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME velkorin-doc
    COMPONENT velkorin_doc)
  if(BUILD_SHARED_LIBS)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/cpack/libkestral0.lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
      RENAME ${VELKORIN_PACKAGE_kestral_runtime}
      COMPONENT kestral_runtime)
  endif()
  foreach(component IN LISTS VELKORIN_PACKAGE_COMPONENTS)
    set(dir ${CMAKE_INSTALL_DATADIR}/doc/${VELKORIN_PACKAGE_${component}})
    install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${dir} COMPONENT ${component})
    velkorin_install_compressed(${PROJECT_SOURCE_DIR}/debian/changelog DESTINATION ${dir}
      COMPONENT ${component})
  endforeach()
endif()

# The libraries: kestral and reference static, or shared with the SONAME
# of the major version and its links; kestral::startup always static, with
# the runtime it draws the box through (kestral::platform, of which a user
# includes no header). The libraries need no search path of their own: they
# load none of each other.
set_target_properties(kestral reference PROPERTIES INSTALL_RPATH "")
set_target_properties(reference PROPERTIES OUTPUT_NAME kestral-reference)
set_target_properties(platform PROPERTIES OUTPUT_NAME kestral-platform)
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
# The reference functions call the C library's libm: a shared libkestral-reference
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
