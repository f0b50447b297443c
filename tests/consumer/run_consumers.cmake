# Runs the consumers given, each of which must succeed, and requires the
# outputs of the math consumers (C++ and C, however they were built) to be
# one and the same: the C interface gives the C++ functions' bits.
#
# cmake -DMATH="prog|..." -DSTARTUP="prog|..." [-DLIBRARY_PATH=] -P run_consumers.cmake

cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" MATH "${MATH}")
string(REPLACE "|" ";" STARTUP "${STARTUP}")

set(env "")
if(LIBRARY_PATH)
  set(env ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${LIBRARY_PATH})
endif()

set(first "")
foreach(program IN LISTS MATH STARTUP)
  execute_process(COMMAND ${env} ${program}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} failed (${rc}):\n${out}${err}")
  endif()
  if(NOT program IN_LIST MATH)
    continue()
  endif()
  if(NOT first)
    set(first ${program})
    set(want "${out}")
    message(STATUS "${program}:\n${out}")
  elseif(NOT out STREQUAL want)
    message(FATAL_ERROR "${program} prints\n${out}\nwhere ${first} prints\n${want}")
  endif()
endforeach()
list(LENGTH MATH math)
list(LENGTH STARTUP startup)
message(STATUS "${math} math consumers agree to the bit, ${startup} start-up consumers ran")
