# The installed programs start wherever the install is, with nothing from
# the environment: every component of the build is installed into a fresh
# prefix, which is then moved elsewhere (a search path naming the first
# prefix would no longer find the libraries), and from the moved prefix,
# under env -i (no PATH, no LD_LIBRARY_PATH, no HOME):
#  - velkorin runs a whole run in a scratch directory, its key and its
#    count answered from a file, and writes VELKORIN.DAT;
#  - every other installed program answers --help.
#
# cmake -DBUILD_DIR= -DCONFIG= -DWORK= -DENV= -P installed_programs.cmake

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
install_build(${WORK}/installed velkorin_runtime velkorin_tools velkorin_bench kestral_runtime kestral_development)
set(prefix ${WORK}/moved/prefix)
file(MAKE_DIRECTORY ${WORK}/moved)
file(RENAME ${WORK}/installed ${prefix})

set(failures "")

# The key press, then N = 10.
set(run ${WORK}/run)
file(MAKE_DIRECTORY ${run})
file(WRITE ${WORK}/answers "k\n10\n")
execute_process(COMMAND ${ENV} -i ${prefix}/bin/velkorin
  WORKING_DIRECTORY ${run} INPUT_FILE ${WORK}/answers
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  string(APPEND failures "env -i velkorin failed (${rc}):\n${err}\n")
elseif(NOT out MATCHES "\nATANH: +-?[0-9]")
  string(APPEND failures "env -i velkorin printed no last row:\n${out}\n")
elseif(NOT EXISTS ${run}/VELKORIN.DAT)
  string(APPEND failures "env -i velkorin wrote no VELKORIN.DAT\n")
endif()

file(GLOB programs ${prefix}/bin/*)
list(REMOVE_ITEM programs ${prefix}/bin/velkorin)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${ENV} -i ${program} --help
    WORKING_DIRECTORY ${run} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND failures "env -i ${program} --help failed (${rc}):\n${err}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${prefix}:\n${failures}")
endif()
list(LENGTH programs count)
math(EXPR count "${count} + 1")
message(STATUS "${count} programs start from ${prefix} under env -i")
