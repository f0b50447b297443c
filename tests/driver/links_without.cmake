# Fails when BINARY needs a shared library whose name holds LIBRARY, or
# holds a symbol of it linked in statically (names starting with SYMBOL).
#   cmake -DREADELF=... -DBINARY=... -DLIBRARY=mpfr -DSYMBOL=mpfr_ -P links_without.cmake
execute_process(COMMAND ${READELF} --dynamic --syms --wide ${BINARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} ${BINARY}: status ${status}")
endif()
string(REGEX MATCH "\\(NEEDED\\)[^\n]*lib${LIBRARY}[^\n]*" needed "${listing}")
if(needed)
  message(FATAL_ERROR "${BINARY} needs lib${LIBRARY}: ${needed}")
endif()
string(REGEX MATCH " ${SYMBOL}[A-Za-z0-9_]*" symbol "${listing}")
if(symbol)
  message(FATAL_ERROR "${BINARY} holds or calls${symbol} of lib${LIBRARY}")
endif()
