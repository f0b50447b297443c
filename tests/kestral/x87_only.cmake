# The library of a 32-bit build runs on an x86 that has an x87 and no SSE:
# none of its instructions, the compiler's own included, touches an MMX or
# XMM register or the SSE control register.
#
# cmake -DOBJDUMP= -DLIBRARIES="lib|..." -P x87_only.cmake

string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
set(failures "")
set(x87 OFF)
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${library}
    RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump -d ${library} failed (${rc}): ${err}")
  endif()
  if(listing MATCHES "\tf(ld|stp)")
    set(x87 ON)
  endif()
  string(REGEX MATCHALL "[^\n]*(%x?mm[0-9]|mxcsr)[^\n]*" lines "${listing}")
  foreach(line IN LISTS lines)
    string(APPEND failures "${library}: ${line}\n")
  endforeach()
endforeach()
if(NOT x87)
  message(FATAL_ERROR "no x87 instruction in the listings of ${LIBRARIES}: not a disassembly?")
endif()
if(failures)
  message(FATAL_ERROR "SSE or MMX instructions in the library:\n${failures}")
endif()
