# Runs a few iterations of one row of kestral-bench with a JSON report and
# turns it into the speed table.
#   BENCH, PYTHON, SCRIPT (speed_table.py), WORK (a directory for the report)
cmake_minimum_required(VERSION 3.25)
set(report ${WORK}/smoke.json)
execute_process(COMMAND ${BENCH} "--benchmark_filter=^LN/" --benchmark_min_time=0.001
    --benchmark_repetitions=2 --benchmark_format=json --benchmark_out=${report}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "kestral-bench exited with ${code}:\n${err}")
endif()
# Standard output and the --benchmark_out file both hold the report.
string(JSON first GET "${out}" benchmarks 0 run_name)
if(NOT first MATCHES "^LN/")
  message(FATAL_ERROR "unexpected first benchmark '${first}'")
endif()

execute_process(COMMAND ${PYTHON} ${SCRIPT} ${report} --inline-limit 1.10
  RESULT_VARIABLE code OUTPUT_VARIABLE table ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "speed_table.py exited with ${code}:\n${err}")
endif()
foreach(path 80387 80287 reference)
  if(NOT table MATCHES "\n\\| LN \\| ${path} \\| [0-9.]+ \\| [0-9.]+ \\|")
    message(FATAL_ERROR "no LN ${path} line in:\n${table}")
  endif()
endforeach()
if(NOT table MATCHES "Library paths above 1.10x their inline sequence: ")
  message(FATAL_ERROR "no inline-limit summary in:\n${table}")
endif()
