# Builds the Debian package of the build into a fresh directory and checks its
# control fields and its file list (dpkg-deb -c) against the files the install
# must hold: no file missing, none unexpected.
#
# cmake -DBUILD_DIR= -DCONFIG= -DWORK= -DCPACK= -DDPKG_DEB= -DVERSION=
#       -DLIBDIR= -DTOOLS= -DSHARED= -DSOVERSION= -DARCHITECTURE= -P debian_package.cmake

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(config_args "")
if(CONFIG)
  set(config_args -C ${CONFIG})
endif()
execute_process(
  COMMAND ${CPACK} -G DEB -B ${WORK} --config ${BUILD_DIR}/CPackConfig.cmake ${config_args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}")
endif()

file(GLOB debs ${WORK}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "want one .deb in ${WORK}, got ${count}: ${debs}")
endif()

set(failures "")

# Control fields.
foreach(field IN ITEMS "Package=velkorin" "Version=${VERSION}" "Section=math"
                       "Maintainer=The velkorin developers" "Architecture=${ARCHITECTURE}")
  string(REPLACE "=" ";" pair "${field}")
  list(GET pair 0 name)
  list(GET pair 1 want)
  execute_process(COMMAND ${DPKG_DEB} -f ${debs} ${name}
    OUTPUT_VARIABLE got OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT got STREQUAL want)
    string(APPEND failures "control field ${name}: want '${want}' got '${got}'\n")
  endif()
endforeach()
execute_process(COMMAND ${DPKG_DEB} -f ${debs} Description OUTPUT_VARIABLE description)
string(REGEX MATCHALL "\n" description_lines "${description}")
list(LENGTH description_lines description_lines)
if(description_lines LESS 2)
  string(APPEND failures "Description has no long part:\n${description}\n")
endif()

# velkorin-compare is a Python program on Debian's interpreter and its scipy.
execute_process(COMMAND ${DPKG_DEB} -f ${debs} Depends OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(dependency IN ITEMS python3 python3-scipy)
  if(NOT ", ${depends}," MATCHES ", ${dependency}[ ,]")
    string(APPEND failures "Depends names no ${dependency}: '${depends}'\n")
  endif()
endforeach()

# A package with shared libraries tells dpkg their SONAMEs, for the packages
# built on it.
if(SHARED)
  execute_process(COMMAND ${DPKG_DEB} -I ${debs} shlibs OUTPUT_VARIABLE shlibs)
  foreach(library IN ITEMS kestral reference)
    if(NOT shlibs MATCHES "(^|\n)lib${library} ${SOVERSION} velkorin ")
      string(APPEND failures "shlibs names no lib${library} ${SOVERSION}:\n${shlibs}\n")
    endif()
  endforeach()
endif()

# The files of the package, directories left out. A line of dpkg-deb -c ends
# with the path, "./usr/bin/velkorin", and a link's with its target too,
# "./usr/lib/libkestral.so -> libkestral.so.0".
execute_process(COMMAND ${DPKG_DEB} -c ${debs}
  RESULT_VARIABLE rc OUTPUT_VARIABLE listing)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed (${rc})")
endif()
string(REPLACE "\n" ";" listing "${listing}")
set(got "")
foreach(line IN LISTS listing)
  if(line MATCHES " \\./(.*[^/])$")
    list(APPEND got ${CMAKE_MATCH_1})
  endif()
endforeach()

if(CONFIG)
  string(TOLOWER ${CONFIG} targets_config)
else()
  set(targets_config noconfig)
endif()
set(want
  usr/bin/velkorin
  usr/${LIBDIR}/libkestral_startup.a
  usr/${LIBDIR}/libplatform.a
  usr/include/kestral/kestral.h
  usr/include/kestral/kestral_c.h
  usr/include/kestral/kestral_export.h
  usr/include/kestral/kestral_startup.h
  usr/include/reference/reference.h
  usr/include/reference/reference_c.h
  usr/include/reference/reference_export.h
  usr/${LIBDIR}/cmake/kestral/kestralConfig.cmake
  usr/${LIBDIR}/cmake/kestral/kestralConfigVersion.cmake
  usr/${LIBDIR}/cmake/kestral/kestralTargets.cmake
  usr/${LIBDIR}/cmake/kestral/kestralTargets-${targets_config}.cmake
  usr/${LIBDIR}/pkgconfig/kestral.pc
  usr/share/man/man1/velkorin.1
  usr/bin/velkorin-compare
  usr/share/man/man1/velkorin-compare.1
  usr/share/doc/velkorin/README.md
  usr/share/doc/velkorin/LICENSE)
# The math libraries: static, or shared with the SONAME link and the
# linker's link (a link is listed with its target).
foreach(library IN ITEMS kestral reference)
  if(SHARED)
    set(soname lib${library}.so.${SOVERSION})
    list(APPEND want
      "usr/${LIBDIR}/lib${library}.so -> ${soname}"
      "usr/${LIBDIR}/${soname} -> lib${library}.so.${VERSION}"
      usr/${LIBDIR}/lib${library}.so.${VERSION})
  else()
    list(APPEND want usr/${LIBDIR}/lib${library}.a)
  endif()
endforeach()
foreach(tool IN LISTS TOOLS)
  list(APPEND want usr/bin/${tool})
endforeach()

compare_sets(want got "missing from the package:" "unexpected in the package:")

if(failures)
  message(FATAL_ERROR "${debs}:\n${failures}")
endif()
list(LENGTH got count)
message(STATUS "${debs}: ${count} files as expected")
