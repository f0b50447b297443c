# Fails unless every loadable segment of BINARY is aligned to ALIGNMENT and
# the kernel loads it at a multiple of ALIGNMENT: three runs of
# `BINARY --version` with the loader's auxiliary vector shown, their program
# headers' address less the headers' offset in the file.
#   cmake -DREADELF=... -DBINARY=... -DALIGNMENT=65536 -P load_aligned.cmake
execute_process(COMMAND ${READELF} --file-header --program-headers --wide ${BINARY}
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} ${BINARY}: status ${status}")
endif()
string(REGEX MATCHALL "\n +LOAD [^\n]*" loads "${headers}")
if(NOT loads)
  message(FATAL_ERROR "${BINARY}: no loadable segment")
endif()
foreach(load IN LISTS loads)
  string(REGEX MATCH "0x[0-9a-f]+$" align "${load}")
  math(EXPR align "${align}")
  if(align LESS ALIGNMENT)
    message(FATAL_ERROR "${BINARY}: a segment aligned to ${align}, not ${ALIGNMENT}:${load}")
  endif()
endforeach()
string(REGEX MATCH "Start of program headers: +([0-9]+)" found "${headers}")
set(phoff ${CMAKE_MATCH_1})
foreach(run 1 2 3)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_SHOW_AUXV=1 ${BINARY} --version
    OUTPUT_VARIABLE shown RESULT_VARIABLE status)
  string(REGEX MATCH "AT_PHDR: +0x([0-9a-f]+)" found "${shown}")
  if(NOT status EQUAL 0 OR NOT found)
    message(FATAL_ERROR "${BINARY} --version with LD_SHOW_AUXV=1: status ${status}, no AT_PHDR:\n${shown}")
  endif()
  # The low 32 bits are enough for the remainder, and fit CMake's arithmetic.
  string(LENGTH "${CMAKE_MATCH_1}" n)
  if(n GREATER 8)
    math(EXPR from "${n} - 8")
    string(SUBSTRING "${CMAKE_MATCH_1}" ${from} 8 low)
  else()
    set(low "${CMAKE_MATCH_1}")
  endif()
  math(EXPR rest "(0x${low} - ${phoff}) % ${ALIGNMENT}")
  if(NOT rest EQUAL 0)
    message(FATAL_ERROR "${BINARY} was loaded at ...${low} - ${phoff}, not a multiple of ${ALIGNMENT}")
  endif()
endforeach()
