# The install layout, included from the top-level CMakeLists.txt before any
# target or install() rule; the rules themselves are in
# VelkorinInstallRules.cmake, included once the targets exist.
#
# - Libraries go into Debian's multiarch directory, lib/<triplet>, where the
#   toolchain knows one (lib/x86_64-linux-gnu, lib/i386-linux-gnu): the
#   loader, pkg-config and CMake search it under /usr and /usr/local alike,
#   and a 32-bit install sits beside a 64-bit one. -DCMAKE_INSTALL_LIBDIR=
#   chooses another.
# - Every installed program finds the installed libraries from its own place
#   ($ORIGIN/../lib/<triplet>), so an install into any prefix runs without
#   LD_LIBRARY_PATH; the libraries themselves carry no search path.
# - An install() rule that names no COMPONENT belongs to velkorin_runtime,
#   the programs' component, packed as the package velkorin.

if(VELKORIN_IS_TOP_LEVEL AND CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)

set(VELKORIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/velkorin-doc)

if(VELKORIN_INSTALL)
  set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME velkorin_runtime)
  # A builder's own CMAKE_INSTALL_RPATH is kept.
  if(NOT DEFINED CMAKE_INSTALL_RPATH)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
      set(CMAKE_INSTALL_RPATH "${CMAKE_INSTALL_LIBDIR}")
    else()
      cmake_path(RELATIVE_PATH CMAKE_INSTALL_LIBDIR BASE_DIRECTORY "${CMAKE_INSTALL_BINDIR}" OUTPUT_VARIABLE
                 velkorin_bin_to_lib)
      set(CMAKE_INSTALL_RPATH "\$ORIGIN/${velkorin_bin_to_lib}")
    endif()
  endif()
endif()

find_program(VELKORIN_GZIP gzip)
mark_as_advanced(VELKORIN_GZIP)

# velkorin_install_compressed(FILE DESTINATION dir [COMPONENT component]):
# installs FILE as dir/<name of FILE>.gz, compressed by gzip -9n (no name, no
# time stamp: the same bytes on every build) when the install runs, so that
# no build target has to make it first. Without COMPONENT it goes with the
# programs (velkorin_runtime).
function(velkorin_install_compressed file)
  cmake_parse_arguments(ARG "" "DESTINATION;COMPONENT" "" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_DESTINATION)
    message(FATAL_ERROR "velkorin_install_compressed(FILE DESTINATION dir [COMPONENT c]): ${ARGN}")
  endif()
  if(NOT VELKORIN_INSTALL)
    return()
  endif()
  if(NOT VELKORIN_GZIP)
    message(FATAL_ERROR "gzip not found, needed to install ${file} compressed")
  endif()
  get_filename_component(file "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(name "${file}" NAME)
  set(component "")
  if(ARG_COMPONENT)
    set(component COMPONENT ${ARG_COMPONENT})
  endif()
  # One directory per destination: two files of one name (each package's
  # changelog) do not overwrite each other.
  string(MAKE_C_IDENTIFIER "${ARG_DESTINATION}" subdir)
  set(compressed ${PROJECT_BINARY_DIR}/compressed/${subdir}/${name}.gz)
  install(CODE "
    file(MAKE_DIRECTORY \"${PROJECT_BINARY_DIR}/compressed/${subdir}\")
    execute_process(COMMAND \"${VELKORIN_GZIP}\" -9n -c \"${file}\"
      OUTPUT_FILE \"${compressed}\" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"gzip -9n ${file} failed (\${rc})\")
    endif()" ${component})
  install(FILES ${compressed} DESTINATION ${ARG_DESTINATION} ${component})
endfunction()

# velkorin_install_manual(FILE [COMPONENT component]): installs the manual
# page FILE (doc/name.1, relative to the calling directory or absolute)
# compressed, as Debian wants it: share/man/man1/name.1.gz. Without COMPONENT
# the page goes with the programs (velkorin_runtime). Where the install runs
# with SOURCE_DATE_EPOCH set (a package build), the date of the page's .TH
# line is that day's, as the package's other dates are; otherwise the page
# is installed as it is.
function(velkorin_install_manual file)
  cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velkorin_install_manual: unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(file "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(name "${file}" NAME)
  if(NOT name MATCHES "\\.([1-9])[a-z]*$")
    message(FATAL_ERROR "velkorin_install_manual: ${file} is not named as a manual page (name.1 ...)")
  endif()
  set(section ${CMAKE_MATCH_1})
  set(component "")
  if(ARG_COMPONENT)
    set(component COMPONENT ${ARG_COMPONENT})
  endif()
  set(dated ${PROJECT_BINARY_DIR}/manual/${name})
  install(CODE "
    file(READ \"${file}\" page)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
      string(TIMESTAMP day \"%Y-%m-%d\" UTC)
      string(REGEX REPLACE \"^(\\\\.TH +[^ ]+ +[^ ]+ +)[0-9-]+\" \"\\\\1\${day}\" page \"\${page}\")
    endif()
    file(WRITE \"${dated}\" \"\${page}\")" ${component})
  velkorin_install_compressed(${dated} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} ${component})
endfunction()
