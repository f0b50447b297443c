# Installs the library's component of the build into a fresh prefix, then
# builds and runs the consumer against it twice: through find_package(), and
# with the compiler flags pkg-config gives for kestral.pc. The prefix differs
# from the one the build was configured for, so both files must find the
# install from where they lie.
#
# cmake -DBUILD_DIR= -DCONFIG= -DCONSUMER_DIR= -DWORK= -DGENERATOR=
#       -DMAKE_PROGRAM= -DOPTIONS= -DKESTRAL_VERSION= -DLIBDIR= -DCXX=
#       -DLINK_FLAGS= -DPKG_CONFIG= -P install_and_find.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " line)
    message(FATAL_ERROR "failed (${rc}): ${line}")
  endif()
endfunction()

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args}
  --component kestral_development)

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR}/find_package -B ${WORK}/build
  -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} ${OPTIONS}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DKESTRAL_VERSION=${KESTRAL_VERSION})
run(${CMAKE_COMMAND} --build ${WORK}/build ${config_args})
run(${WORK}/build/consumer)

if(NOT PKG_CONFIG)
  message(STATUS "pkg-config not found: kestral.pc is not checked")
  return()
endif()
# Only the new prefix is searched, never the system's .pc files.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig PKG_CONFIG_PATH=
    ${PKG_CONFIG} --cflags --libs kestral
  RESULT_VARIABLE rc OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config --cflags --libs kestral failed (${rc})")
endif()
message(STATUS "pkg-config --cflags --libs kestral: ${flags}")
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++20 -o ${WORK}/consumer-pkg-config ${CONSUMER_DIR}/consumer.cpp ${flags} ${LINK_FLAGS})
run(${WORK}/consumer-pkg-config)
