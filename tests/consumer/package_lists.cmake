# The install rules against debian/'s lists of each package: every
# component of the build is installed into a fresh prefix of its own, and
# each file installed must be claimed by exactly one line of the
# debian/PACKAGE.install files (none claimed twice, none left out), the line
# of the package that CPack packs the component as (so that dpkg-buildpackage
# and cpack -G DEB put every file into the same package). A line that claims
# no file of the build is reported too, unless it names what this build does
# not make: the libraries of the other kind (static or shared), the speed
# suite without Google Benchmark. The files CPack alone takes from the
# install (VELKORIN_CPACK_FILES: each package's copyright and changelog, the
# lintian overrides) are dh's own work in debian/ and are left out.
#
# cmake -DBUILD_DIR= -DCONFIG= -DWORK= -DDEBIAN_DIR= "-DPACKAGES=component=package;..."
#       -P package_lists.cmake

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)

file(REMOVE_RECURSE ${WORK})
set(failures "")

# The lines of every PACKAGE.install: a path under the install's root, with
# the shell's wildcards; a directory claims everything under it.
file(GLOB lists ${DEBIAN_DIR}/*.install)
set(lines "")
foreach(list IN LISTS lists)
  get_filename_component(package ${list} NAME_WE)
  file(STRINGS ${list} entries REGEX "^[^#]")
  foreach(entry IN LISTS entries)
    string(STRIP "${entry}" entry)
    if(entry MATCHES " ")
      string(APPEND failures "${list}: '${entry}' renames or moves: the check reads paths alone\n")
      continue()
    endif()
    # The wildcards as a regular expression: * and ? stay within one
    # directory; the rest is literal.
    string(REGEX REPLACE "([][.+^$(){}|\\\\])" "\\\\\\1" regex "${entry}")
    string(REPLACE "*" "[^/]*" regex "${regex}")
    string(REPLACE "?" "[^/]" regex "${regex}")
    list(APPEND lines "${package}|${entry}|^${regex}(/.*)?$")
    set(claimed_${package}_${entry} 0)
  endforeach()
endforeach()
if(NOT lines)
  message(FATAL_ERROR "no debian/*.install in ${DEBIAN_DIR}")
endif()

set(count 0)
foreach(pair IN LISTS PACKAGES)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 component)
  list(GET pair 1 want_package)
  set(prefix ${WORK}/${component}/usr)
  install_build(${prefix} ${component})
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${WORK}/${component} ${prefix}/*)
  list(FILTER files EXCLUDE REGEX "^usr/share/(doc/[^/]+/(copyright|changelog\\.gz)|lintian/overrides/.*)$")
  foreach(file IN LISTS files)
    math(EXPR count "${count} + 1")
    set(owners "")
    foreach(line IN LISTS lines)
      string(REPLACE "|" ";" line "${line}")
      list(GET line 0 package)
      list(GET line 1 entry)
      list(GET line 2 regex)
      if(file MATCHES "${regex}")
        list(APPEND owners ${package})
        math(EXPR claimed_${package}_${entry} "${claimed_${package}_${entry}} + 1")
      endif()
    endforeach()
    list(LENGTH owners owner_count)
    if(owner_count EQUAL 0)
      string(APPEND failures "${file} (${component}) is in no debian/*.install\n")
    elseif(owner_count GREATER 1)
      string(APPEND failures "${file} (${component}) is in more than one package: ${owners}\n")
    elseif(NOT owners STREQUAL want_package)
      string(APPEND failures "${file} is the component ${component}'s (CPack: ${want_package}), "
                             "debian/ puts it into ${owners}\n")
    endif()
  endforeach()
endforeach()

foreach(line IN LISTS lines)
  string(REPLACE "|" ";" line "${line}")
  list(GET line 0 package)
  list(GET line 1 entry)
  if(claimed_${package}_${entry} GREATER 0)
    continue()
  endif()
  # What this build does not make is checked where it does.
  if(NOT ";${PACKAGES};" MATCHES "=${package};" OR entry MATCHES "/libkestral(-reference)?\\.(a|so)$")
    continue()
  endif()
  string(APPEND failures "debian/${package}.install: '${entry}' claims no installed file\n")
endforeach()

if(failures)
  message(FATAL_ERROR "${WORK}:\n${failures}")
endif()
list(LENGTH PACKAGES packages)
message(STATUS "${count} files of ${packages} components, each in one package, the same for dpkg-buildpackage and CPack")
