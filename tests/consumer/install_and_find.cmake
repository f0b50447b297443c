# Installs the library's components of the build into a fresh prefix, then
# builds the consumers against it: through find_package() (the C++ and the C
# program, and the start-up's), and with the flags pkg-config gives for
# kestral.pc (the C++ program with the C++ compiler, the C program with the
# C compiler). All math consumers must print the same results. The prefix
# differs from the one the build was configured for, so both files must find
# the install from where they lie; the library is static or shared as the
# build made it. The C headers must compile as C89, C99 and C++.
#
# cmake -DBUILD_DIR= -DCONFIG= -DCONSUMER_DIR= -DWORK= -DGENERATOR=
#       -DMAKE_PROGRAM= -DOPTIONS= -DKESTRAL_VERSION= -DLIBDIR= -DCXX= -DCC=
#       -DLINK_FLAGS= -DTARGET_FLAGS= -DPKG_CONFIG= -P install_and_find.cmake
#
# TARGET_FLAGS are the flags of the build's target (-m32 ... in a 32-bit
# build), given to every compiler run here.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " line)
    message(FATAL_ERROR "failed (${rc}): ${line}")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
install_build(${prefix} kestral_runtime kestral_development)

set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()

# The C headers on their own, as each language standard takes them.
# compiler|language|standard
set(header_checks
  "${CC}|c|c89"
  "${CC}|c|c99"
  "${CXX}|c++|c++98"
  "${CXX}|c++|c++20")
foreach(check IN LISTS header_checks)
  string(REPLACE "|" ";" check "${check}")
  list(GET check 0 compiler)
  list(GET check 1 language)
  list(GET check 2 standard)
  foreach(header IN ITEMS kestral/kestral_c.h reference/reference_c.h)
    run(${compiler} ${TARGET_FLAGS} -x ${language} -std=${standard} -pedantic-errors -Wall -Wextra -Werror
      -fsyntax-only -I${prefix}/include ${prefix}/include/${header})
  endforeach()
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR}/find_package -B ${WORK}/build
  -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} ${OPTIONS}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DKESTRAL_VERSION=${KESTRAL_VERSION})
run(${CMAKE_COMMAND} --build ${WORK}/build ${config_args})
set(math ${WORK}/build/consumer ${WORK}/build/consumer_c)
set(startup ${WORK}/build/startup_consumer)

if(PKG_CONFIG)
  # Only the new prefix is searched, never the system's .pc files.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig PKG_CONFIG_PATH=
      ${PKG_CONFIG} --cflags --libs kestral
    RESULT_VARIABLE rc OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs kestral failed (${rc})")
  endif()
  message(STATUS "pkg-config --cflags --libs kestral: ${flags}")
  if(flags MATCHES "-l(platform|kestral_startup)")
    message(FATAL_ERROR "kestral.pc brings the runtime along: ${flags}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # program|compiler|standard|source
  set(pkg_config_builds
    "consumer-pkg-config|${CXX}|c++20|consumer.cpp"
    "consumer_c-pkg-config|${CC}|c99|consumer.c")
  foreach(build IN LISTS pkg_config_builds)
    string(REPLACE "|" ";" build "${build}")
    list(GET build 0 program)
    list(GET build 1 compiler)
    list(GET build 2 standard)
    list(GET build 3 source)
    run(${compiler} ${TARGET_FLAGS} -std=${standard} -o ${WORK}/${program} ${CONSUMER_DIR}/${source} ${flags}
      ${LINK_FLAGS})
    list(APPEND math ${WORK}/${program})
  endforeach()
else()
  message(STATUS "pkg-config not found: kestral.pc is not checked")
endif()

# A shared library is found where it was installed; a program built with the
# pkg-config flags has no RPATH.
string(REPLACE ";" "|" math "${math}")
string(REPLACE ";" "|" startup "${startup}")
run(${CMAKE_COMMAND} "-DMATH=${math}" "-DSTARTUP=${startup}" -DLIBRARY_PATH=${prefix}/${LIBDIR}
  -P ${CONSUMER_DIR}/run_consumers.cmake)
