# Builds CPack's Debian packages of the build into a fresh directory and
# checks each one: its control fields, its file list (dpkg-deb -c) against
# the files it must hold, no file missing and none unexpected; that the
# speed suite's Google Benchmark is a dependency of velkorin-bench alone and
# scipy one of velkorin-tools alone; the copyright file against LICENSE; the
# changelog's version; the links of the packaged README and documents,
# inside the unpacked packages; and lintian's verdict on all of them: no
# error and no warning (an override in cmake/cpack/*.lintian-overrides gives
# its reason).
#
# cmake -DBUILD_DIR= -DCONFIG= -DWORK= -DCPACK= -DDPKG_DEB= -DLINTIAN= -DPYTHON=
#       -DCHECK_LINKS= -DSOURCE_DIR= -DVERSION= -DLIBDIR= -DTOOLS= -DSHARED=
#       -DSOVERSION= -DARCHITECTURE= -P debian_package.cmake
#
# LINTIAN or PYTHON empty: that check is left out, and said so.

cmake_minimum_required(VERSION 3.25)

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

set(failures "")

# The packages: package|section.
set(packages "velkorin|math" "velkorin-tools|math" "velkorin-doc|doc" "libkestral-dev|libdevel")
if("kestral-bench" IN_LIST TOOLS)
  list(APPEND packages "velkorin-bench|math")
endif()
if(SHARED)
  list(APPEND packages "libkestral${SOVERSION}|libs")
endif()
# The documents are the same on every architecture.
function(deb_name package out)
  if(package STREQUAL "velkorin-doc")
    set(${out} ${package}_${VERSION}_all.deb PARENT_SCOPE)
  else()
    set(${out} ${package}_${VERSION}_${ARCHITECTURE}.deb PARENT_SCOPE)
  endif()
endfunction()
set(want_debs "")
foreach(entry IN LISTS packages)
  string(REGEX REPLACE "\\|.*" "" package "${entry}")
  deb_name(${package} deb)
  list(APPEND want_debs ${deb})
endforeach()
file(GLOB got_debs RELATIVE ${WORK} ${WORK}/*.deb)
compare_sets(want_debs got_debs "package not made:" "package not expected:")
if(failures)
  message(FATAL_ERROR "${WORK}:\n${failures}")
endif()

function(control_field deb name out)
  execute_process(COMMAND ${DPKG_DEB} -f ${WORK}/${deb} ${name}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Control fields, and the files of each package. A line of dpkg-deb -c ends
# with the path, "./usr/bin/velkorin", and a link's with its target too,
# "./usr/lib/libkestral.so -> libkestral.so.0"; directories are left out.
set(all_files "")
foreach(entry IN LISTS packages)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 package)
  list(GET entry 1 section)
  deb_name(${package} deb)
  set(architecture ${ARCHITECTURE})
  if(package STREQUAL "velkorin-doc")
    set(architecture all)
  endif()
  foreach(field IN ITEMS "Package=${package}" "Version=${VERSION}" "Section=${section}"
                         "Architecture=${architecture}")
    string(REPLACE "=" ";" pair "${field}")
    list(GET pair 0 name)
    list(GET pair 1 want)
    control_field(${deb} ${name} got)
    if(NOT got STREQUAL want)
      string(APPEND failures "${deb}: control field ${name}: want '${want}' got '${got}'\n")
    endif()
  endforeach()
  control_field(${deb} Maintainer maintainer)
  if(NOT maintainer MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    string(APPEND failures "${deb}: Maintainer '${maintainer}' is not 'Name <address>'\n")
  endif()
  control_field(${deb} Description description)
  string(REGEX MATCHALL "\n" description_lines "${description}")
  list(LENGTH description_lines description_lines)
  if(description_lines LESS 1)
    string(APPEND failures "${deb}: Description has no long part:\n${description}\n")
  endif()

  execute_process(COMMAND ${DPKG_DEB} -c ${WORK}/${deb} RESULT_VARIABLE rc OUTPUT_VARIABLE listing)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -c ${deb} failed (${rc})")
  endif()
  string(REPLACE "\n" ";" listing "${listing}")
  set(files_${package} "")
  foreach(line IN LISTS listing)
    if(line MATCHES " \\./(.*[^/])$")
      list(APPEND files_${package} ${CMAKE_MATCH_1})
      list(APPEND all_files ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()

# What each package must hold. Every package has its copyright and its
# changelog.
set(lib libkestral${SOVERSION})
foreach(entry IN LISTS packages)
  string(REGEX REPLACE "\\|.*" "" package "${entry}")
  set(want_${package}
    usr/share/doc/${package}/copyright
    usr/share/doc/${package}/changelog.gz)
endforeach()
# The programs with their manual pages compressed; the documents as the
# source tree has them, the manual pages left out (installed once, under
# share/man): the README, the developers' guide, doc/ and the accuracy
# page's scripts.
list(APPEND want_velkorin
  usr/bin/velkorin
  usr/share/man/man1/velkorin.1.gz)
list(APPEND want_velkorin-doc
  usr/share/lintian/overrides/velkorin-doc
  usr/share/doc/velkorin-doc/README.md
  usr/share/doc/velkorin-doc/CONTRIBUTING.md
  usr/share/doc/velkorin-doc/tools/accuracy/run-parallel.sh
  usr/share/doc/velkorin-doc/tools/accuracy/slurm-float.sh)
file(GLOB_RECURSE docs RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/doc/*)
list(FILTER docs EXCLUDE REGEX "\\.[1-9]$")
list(TRANSFORM docs PREPEND usr/share/doc/velkorin-doc/)
list(APPEND want_velkorin-doc ${docs})
foreach(tool IN LISTS TOOLS)
  if(tool STREQUAL "kestral-bench")
    list(APPEND want_velkorin-bench usr/bin/${tool} usr/share/man/man1/${tool}.1.gz)
  else()
    list(APPEND want_velkorin-tools usr/bin/${tool} usr/share/man/man1/${tool}.1.gz)
  endif()
endforeach()
# The Python tools' shared package, beside velkorin-compare.
if("velkorin-compare" IN_LIST TOOLS)
  foreach(module IN ITEMS __init__ _version cli figure_rule outfile result_file)
    list(APPEND want_velkorin-tools usr/share/velkorin/pylib/velkorin_tools/${module}.py)
  endforeach()
endif()
if(CONFIG)
  string(TOLOWER ${CONFIG} targets_config)
else()
  set(targets_config noconfig)
endif()
list(APPEND want_libkestral-dev
  usr/${LIBDIR}/libkestral_startup.a
  usr/${LIBDIR}/libkestral-platform.a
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
  usr/${LIBDIR}/pkgconfig/kestral.pc)
# The math libraries: static, or shared with the SONAME link (the library's
# package) and the linker's link (the development package).
foreach(library IN ITEMS kestral kestral-reference)
  if(SHARED)
    set(soname lib${library}.so.${SOVERSION})
    list(APPEND want_libkestral-dev "usr/${LIBDIR}/lib${library}.so -> ${soname}")
    list(APPEND want_${lib}
      "usr/${LIBDIR}/${soname} -> lib${library}.so.${VERSION}"
      usr/${LIBDIR}/lib${library}.so.${VERSION})
  else()
    list(APPEND want_libkestral-dev usr/${LIBDIR}/lib${library}.a)
  endif()
endforeach()
if(SHARED)
  list(APPEND want_${lib} usr/share/lintian/overrides/${lib})
endif()

foreach(entry IN LISTS packages)
  string(REGEX REPLACE "\\|.*" "" package "${entry}")
  compare_sets(want_${package} files_${package} "missing from ${package}:" "unexpected in ${package}:")
endforeach()

# Google Benchmark is the speed suite's alone, MPFR and scipy the tools'
# alone; with shared libraries, the programs and the development files need
# the libraries' package of their own version.
control_field(velkorin_${VERSION}_${ARCHITECTURE}.deb Depends depends)
if(depends MATCHES "libbenchmark|libmpfr|python3")
  string(APPEND failures "velkorin depends on the tools' or the speed suite's libraries: ${depends}\n")
endif()
# velkorin-compare runs on Debian's Python and its scipy.
control_field(velkorin-tools_${VERSION}_${ARCHITECTURE}.deb Depends tools_depends)
foreach(dependency IN ITEMS python3 python3-scipy)
  if(NOT ", ${tools_depends}," MATCHES ", ${dependency}[ ,]")
    string(APPEND failures "velkorin-tools does not depend on ${dependency}: ${tools_depends}\n")
  endif()
endforeach()
if("kestral-bench" IN_LIST TOOLS)
  control_field(velkorin-bench_${VERSION}_${ARCHITECTURE}.deb Depends bench_depends)
  if(NOT bench_depends MATCHES "libbenchmark")
    string(APPEND failures "velkorin-bench does not depend on Google Benchmark: ${bench_depends}\n")
  endif()
endif()
if(SHARED)
  foreach(package IN ITEMS velkorin velkorin-tools libkestral-dev)
    control_field(${package}_${VERSION}_${ARCHITECTURE}.deb Depends package_depends)
    if(NOT package_depends MATCHES "(^|, )${lib} \\(= ${VERSION}\\)(,|$)")
      string(APPEND failures "${package} does not depend on ${lib} (= ${VERSION}): ${package_depends}\n")
    endif()
  endforeach()
  # The SONAMEs for the packages built on the libraries.
  execute_process(COMMAND ${DPKG_DEB} -I ${WORK}/${lib}_${VERSION}_${ARCHITECTURE}.deb shlibs
    OUTPUT_VARIABLE shlibs)
  foreach(library IN ITEMS kestral kestral-reference)
    if(NOT shlibs MATCHES "(^|\n)lib${library} ${SOVERSION} ${lib} ")
      string(APPEND failures "shlibs names no lib${library} ${SOVERSION}:\n${shlibs}\n")
    endif()
  endforeach()
  # The symbols file is debian/'s.
  execute_process(COMMAND ${DPKG_DEB} -I ${WORK}/${lib}_${VERSION}_${ARCHITECTURE}.deb symbols
    OUTPUT_VARIABLE symbols)
  file(READ ${SOURCE_DIR}/debian/libkestral0.symbols want_symbols)
  if(NOT symbols STREQUAL want_symbols)
    string(APPEND failures "${lib}'s symbols control file is not debian/libkestral0.symbols:\n${symbols}\n")
  endif()
endif()

# The changelog's newest entry is this version's.
file(STRINGS ${SOURCE_DIR}/debian/changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^velkorin \\(${VERSION}\\) ")
  string(APPEND failures "debian/changelog begins '${top}', not with velkorin (${VERSION})\n")
endif()

# The main package and the documents unpacked: the copyright holds
# LICENSE's notice and terms in the machine-readable form, and every link of
# the documents resolves.
set(root ${WORK}/root)
foreach(deb IN ITEMS velkorin_${VERSION}_${ARCHITECTURE}.deb velkorin-doc_${VERSION}_all.deb)
  execute_process(COMMAND ${DPKG_DEB} -x ${WORK}/${deb} ${root} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${deb} failed (${rc})")
  endif()
endforeach()
file(READ ${root}/usr/share/doc/velkorin/copyright copyright)
file(STRINGS ${SOURCE_DIR}/LICENSE license_lines)
foreach(want IN ITEMS
    "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "\n\nFiles: \\*\n" "\nLicense: Expat\n")
  if(NOT copyright MATCHES "${want}")
    string(APPEND failures "copyright lacks '${want}':\n${copyright}\n")
  endif()
endforeach()
# The notice as the Copyright field, every other line of the terms indented.
foreach(line IN LISTS license_lines)
  if(line STREQUAL "" OR line STREQUAL "MIT License")
    continue()
  elseif(line MATCHES "^Copyright \\(c\\) (.*)")
    set(want "\nCopyright: ${CMAKE_MATCH_1}\n")
  else()
    set(want "\n ${line}\n")
  endif()
  string(FIND "${copyright}" "${want}" at)
  if(at EQUAL -1)
    string(APPEND failures "copyright lacks the line of LICENSE '${line}'\n")
  endif()
endforeach()

if(PYTHON)
  # A page's link to doc/NAME.1 is to the manual page, which the programs'
  # packages install once, under share/man/man1: the check finds it in its
  # place in the tree.
  set(docdir ${root}/usr/share/doc/velkorin-doc)
  file(GLOB manuals ${SOURCE_DIR}/doc/*.[1-9])
  file(COPY ${manuals} DESTINATION ${docdir}/doc)
  execute_process(COMMAND ${PYTHON} ${CHECK_LINKS} ${docdir}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(APPEND failures "dead links in the packaged documents:\n${out}\n")
  endif()
else()
  message(STATUS "no Python: the packaged documents' links are not checked")
endif()

if(LINTIAN)
  file(GLOB debs ${WORK}/*.deb)
  execute_process(COMMAND ${LINTIAN} --no-cfg ${debs}
    RESULT_VARIABLE rc OUTPUT_VARIABLE verdict ERROR_VARIABLE lintian_err)
  message(STATUS "lintian:\n${verdict}")
  if(verdict MATCHES "(^|\n)[EW]: " OR NOT rc EQUAL 0)
    string(APPEND failures "lintian (${rc}) has errors or warnings:\n${verdict}${lintian_err}\n")
  endif()
else()
  message(STATUS "lintian not found: the packages are not checked by it")
endif()

if(failures)
  message(FATAL_ERROR "${WORK}:\n${failures}")
endif()
list(LENGTH all_files count)
list(LENGTH want_debs debs)
message(STATUS "${debs} packages, ${count} files as expected; lintian: no error, no warning")
