# Runs kestral-probe (through an emulator where given) and checks what it
# did:
#
#   cmake -DCOMMAND="runner|args|probe|args" -DEXPECT_CODE=N
#         [-DEXPECT_STDOUT=regex] [-DEXPECT_STDERR=regex]
#         [-DJSON=file -DEXPECTED=file] [-DTIMEOUT=seconds] -P run_probe.cmake
#
# With JSON and EXPECTED, the run's --json file must give every line the
# verdict that EXPECTED lists ("verdict<TAB>name" a line, # comments): an
# emulator's measured behaviour, line by line, so that a line it gets right
# is expected to agree as much as a line it gets wrong is expected to differ.

# With RECORDING, a run on a processor other than the recording's is skipped:
# another model's transcendental instructions are not promised the same last
# bits, and such a machine needs a recording of its own (--record).
if(RECORDING AND EXISTS /proc/cpuinfo)
  file(STRINGS ${RECORDING} recorded_cpu REGEX "^cpu " LIMIT_COUNT 1)
  string(REGEX REPLACE "^cpu " "" recorded_cpu "${recorded_cpu}")
  file(STRINGS /proc/cpuinfo this_cpu REGEX "^model name" LIMIT_COUNT 1)
  string(REGEX REPLACE "^model name[ \t]*:[ \t]*" "" this_cpu "${this_cpu}")
  if(NOT this_cpu STREQUAL recorded_cpu)
    message(STATUS "SKIP: recorded on '${recorded_cpu}', running on '${this_cpu}': record this processor with --record")
    return()
  endif()
endif()

string(REPLACE "|" ";" COMMAND "${COMMAND}")
if(NOT TIMEOUT)
  set(TIMEOUT 120)
endif()
if(JSON)
  file(REMOVE ${JSON})
endif()
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
  TIMEOUT ${TIMEOUT})
message(STATUS "exit: ${code}\nstdout:\n${out}\nstderr:\n${err}")
if(NOT code STREQUAL EXPECT_CODE)
  message(FATAL_ERROR "exit status ${code}, expected ${EXPECT_CODE}")
endif()
if(DEFINED EXPECT_STDOUT AND NOT out MATCHES "${EXPECT_STDOUT}")
  message(FATAL_ERROR "standard output does not match: ${EXPECT_STDOUT}")
endif()
if(DEFINED EXPECT_STDERR AND NOT err MATCHES "${EXPECT_STDERR}")
  message(FATAL_ERROR "standard error does not match: ${EXPECT_STDERR}")
endif()

if(JSON)
  file(READ ${JSON} doc)
  file(STRINGS ${EXPECTED} expected REGEX "^[^#]")
  string(JSON lines GET "${doc}" lines)
  string(JSON count LENGTH "${lines}")
  list(LENGTH expected want)
  if(NOT count EQUAL want)
    message(FATAL_ERROR "${count} lines in the run, ${want} in ${EXPECTED}")
  endif()
  set(failures "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${lines}" ${i} name)
    string(JSON verdict GET "${lines}" ${i} verdict)
    list(GET expected ${i} line)
    if(NOT line STREQUAL "${verdict}\t${name}")
      string(APPEND failures "  ${name}: ${verdict}; expected: ${line}\n")
    endif()
  endforeach()
  if(failures)
    message(FATAL_ERROR "verdicts other than measured (${EXPECTED}):\n${failures}")
  endif()
endif()
