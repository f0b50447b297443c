# The C library's extended-precision maths functions that the timed loops
# call (sinl, cosl, atanl, logl, expl), linked into a program from the C
# library's static archive instead of from its shared maths library.
#
# Why: a loop that calls into a shared library runs at a speed that depends
# on where the loader put that library relative to the program, which
# address-space randomisation draws anew for every process (the layout
# study in doc/reproducibility.md). Linked in, the functions sit at a
# distance from the loop that the link fixes, the same in every process.
#
# The archive is searched before the program's own objects, with the five
# names undefined, so its members are taken whatever the order of the
# libraries after it and land at the start of the program's code; a later
# -lm finds them defined and adds no dynamic reference to them. The
# archive's large-argument reduction calls __scalbn, which the shared C
# library does not export: its member is taken from the static C library.
#
# velkorin_link_maths_statically(TARGET) does this where both archives are
# found (VELKORIN_STATIC_MATHS, ON by default) and leaves TARGET on the
# shared library otherwise, with a message.

option(VELKORIN_STATIC_MATHS "Link the timed loops' C-library maths functions into velkorin" ON)

set(VELKORIN_STATIC_MATHS_FUNCTIONS sinl cosl atanl logl expl)

function(velkorin_find_static_archive name out)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} -print-file-name=${name}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    get_filename_component(path "${path}" REALPATH)
    set(${out} "${path}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(velkorin_link_maths_statically target)
  if(NOT VELKORIN_STATIC_MATHS)
    return()
  endif()
  velkorin_find_static_archive(libm.a libm_a)
  velkorin_find_static_archive(libc.a libc_a)
  if(NOT libm_a OR NOT libc_a)
    message(STATUS "${target}: no static C library found: its maths functions stay in the shared library")
    return()
  endif()
  # The member of the static C library that defines __scalbn, copied out of it.
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/static_maths)
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${CMAKE_NM} -A --defined-only ${libc_a}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_QUIET)
  string(REGEX MATCH "\\(?([A-Za-z0-9_.-]+\\.o)\\)?:[0-9a-f]+ [TW] __scalbn\n" found "${symbols}")
  if(NOT rc EQUAL 0 OR NOT found)
    message(STATUS "${target}: no __scalbn in ${libc_a}: its maths functions stay in the shared library")
    return()
  endif()
  set(member ${CMAKE_MATCH_1})
  execute_process(COMMAND ${CMAKE_AR} x ${libc_a} ${member} WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${dir}/${member})
    message(STATUS "${target}: cannot copy ${member} out of ${libc_a}: its maths functions stay in the shared library")
    return()
  endif()
  set(undefined "")
  foreach(f IN LISTS VELKORIN_STATIC_MATHS_FUNCTIONS)
    list(APPEND undefined "LINKER:--undefined=${f}")
  endforeach()
  # __scalbn's member first, then the archive's members in the archive's order.
  target_link_options(${target} PRIVATE ${undefined} ${dir}/${member} ${libm_a})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${libm_a})
  set_property(TARGET ${target} PROPERTY VELKORIN_MATHS_LINKED_IN TRUE)
  message(STATUS "${target}: ${VELKORIN_STATIC_MATHS_FUNCTIONS} linked in from ${libm_a}")
endfunction()
