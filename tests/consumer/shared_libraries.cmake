# The shared libraries as installed: every component of the build goes into
# a fresh prefix, then
#  - libkestral.so and libkestral-reference.so are links to the SONAME link, which is
#    a link to the file of the full version, whose SONAME is the major one;
#  - every installed program has the RUNPATH $ORIGIN/../<libdir>, relative to
#    its own place, and no RPATH (which would outrank LD_LIBRARY_PATH); no
#    installed library has either;
#  - each library's dynamic symbol table defines exactly the symbols the
#    Debian package's symbols file (debian/libkestral0.symbols) lists for
#    its SONAME;
#  - the installed velkorin loads the shared libraries (and runs: see also
#    installed_programs.cmake).
#
# cmake -DBUILD_DIR= -DCONFIG= -DSYMBOLS= -DWORK= -DLIBDIR= -DBINDIR= -DVERSION=
#       -DSOVERSION= -DREADELF= -DNM= -P shared_libraries.cmake

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
install_build(${prefix} velkorin_runtime velkorin_tools velkorin_bench kestral_runtime kestral_development)

set(failures "")

function(dynamic_section file out)
  execute_process(COMMAND ${READELF} -d ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE section)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf -d ${file} failed (${rc})")
  endif()
  set(${out} "${section}" PARENT_SCOPE)
endfunction()

foreach(library IN ITEMS kestral kestral-reference)
  set(dir ${prefix}/${LIBDIR})
  set(soname lib${library}.so.${SOVERSION})
  set(real lib${library}.so.${VERSION})
  # link|target
  foreach(pair IN ITEMS "lib${library}.so|${soname}" "${soname}|${real}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 link)
    list(GET pair 1 want)
    if(NOT IS_SYMLINK ${dir}/${link})
      string(APPEND failures "${link} is not a symbolic link\n")
      continue()
    endif()
    file(READ_SYMLINK ${dir}/${link} got)
    if(NOT got STREQUAL want)
      string(APPEND failures "${link} points at ${got}, want ${want}\n")
    endif()
  endforeach()
  if(IS_SYMLINK ${dir}/${real} OR NOT EXISTS ${dir}/${real})
    string(APPEND failures "${real} is not a file\n")
    continue()
  endif()

  dynamic_section(${dir}/${real} section)
  if(NOT section MATCHES "\\(SONAME\\) +Library soname: \\[([^]]*)\\]")
    string(APPEND failures "${real} has no SONAME\n")
  elseif(NOT CMAKE_MATCH_1 STREQUAL soname)
    string(APPEND failures "${real} has the SONAME ${CMAKE_MATCH_1}, want ${soname}\n")
  endif()

  execute_process(COMMAND ${NM} -D --defined-only ${dir}/${real}
    RESULT_VARIABLE rc OUTPUT_VARIABLE listing)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm -D ${real} failed (${rc})")
  endif()
  string(REGEX MATCHALL "[^ \n]+\n" got "${listing}")
  string(REPLACE "\n" "" got "${got}")
  # The symbols file: "SONAME package #MINVER#", then " symbol@Base version"
  # lines up to the next SONAME; "*" lines are fields, "#" comments.
  file(STRINGS ${SYMBOLS} lines)
  set(want "")
  set(inside OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ *#][^ ]*) ")
      set(inside OFF)
      if(CMAKE_MATCH_1 STREQUAL soname)
        set(inside ON)
      endif()
    elseif(inside AND line MATCHES "^ ([^ @]+)@Base ")
      list(APPEND want ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT want)
    string(APPEND failures "${SYMBOLS} lists no symbol of ${soname}\n")
  endif()
  compare_sets(want got "${real} does not export"
    "${real} exports, not in ${SYMBOLS},")
endforeach()

file(RELATIVE_PATH bin_to_lib /root/${BINDIR} /root/${LIBDIR})
set(want_runpath "$ORIGIN/${bin_to_lib}")
file(GLOB programs ${prefix}/bin/*)
# A script (velkorin-compare) has no dynamic section: the ELF programs only.
foreach(file IN LISTS programs)
  file(READ ${file} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    list(REMOVE_ITEM programs ${file})
  endif()
endforeach()
file(GLOB libraries ${prefix}/${LIBDIR}/lib*.so.${VERSION})
foreach(file IN LISTS programs libraries)
  dynamic_section(${file} section)
  if(section MATCHES "\\(RPATH\\)[^\n]*")
    string(APPEND failures "${file}: ${CMAKE_MATCH_0}\n")
  endif()
  set(runpath "")
  if(section MATCHES "\\(RUNPATH\\) +Library runpath: \\[([^]]*)\\]")
    set(runpath "${CMAKE_MATCH_1}")
  endif()
  if(file IN_LIST programs AND NOT runpath STREQUAL want_runpath)
    string(APPEND failures "${file}: RUNPATH '${runpath}', want '${want_runpath}'\n")
  elseif(file IN_LIST libraries AND runpath)
    string(APPEND failures "${file}: RUNPATH '${runpath}', want none\n")
  endif()
endforeach()

dynamic_section(${prefix}/bin/velkorin section)
foreach(library IN ITEMS kestral kestral-reference)
  if(NOT section MATCHES "\\(NEEDED\\) +Shared library: \\[lib${library}\\.so\\.${SOVERSION}\\]")
    string(APPEND failures "velkorin does not load lib${library}.so.${SOVERSION}\n")
  endif()
endforeach()

execute_process(
  COMMAND ${prefix}/bin/velkorin --version
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  string(APPEND failures "the installed velkorin --version fails (${rc}): ${err}\n")
endif()

if(failures)
  message(FATAL_ERROR "${prefix}:\n${failures}")
endif()
list(LENGTH programs count)
message(STATUS "libkestral and libkestral-reference as expected; ${count} programs with the RUNPATH ${want_runpath}")
