# Fails unless BINARY holds each of FUNCTIONS (a ;-list) itself: defined in
# its own symbol table, and not imported from a shared library.
#   cmake -DREADELF=... -DBINARY=... "-DFUNCTIONS=sinl;cosl" -P maths_linked_in.cmake
execute_process(COMMAND ${READELF} --dyn-syms --wide ${BINARY}
  OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
execute_process(COMMAND ${READELF} --syms --wide ${BINARY}
  OUTPUT_VARIABLE own RESULT_VARIABLE status2)
if(NOT status EQUAL 0 OR NOT status2 EQUAL 0)
  message(FATAL_ERROR "${READELF} ${BINARY}: status ${status} ${status2}")
endif()
foreach(f IN LISTS FUNCTIONS)
  # An imported function is UND in the dynamic table: "... UND sinl@GLIBC_2.2.5".
  string(REGEX MATCH "UND ${f}(@[^\n]*)?\n" imported "${dynamic}")
  if(imported)
    message(FATAL_ERROR "${BINARY} imports ${f} from a shared library")
  endif()
  # Defined: a FUNC with a section index, "FUNC    WEAK   DEFAULT   16 sinl".
  string(REGEX MATCH "FUNC +[A-Z]+ +[A-Z]+ +[0-9]+ ${f}\n" defined "${own}")
  if(NOT defined)
    message(FATAL_ERROR "${BINARY} does not define ${f}")
  endif()
endforeach()
