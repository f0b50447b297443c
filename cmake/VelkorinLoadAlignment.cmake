# velkorin loaded at a 64 KiB boundary.
#
# Why: the speed of some timed loops depends on bits 12 to 15 of the
# addresses of their code (the layout study in doc/reproducibility.md),
# and a position-independent program's load address is drawn anew, to the
# page, for every process. With its segments aligned to 64 KiB the kernel
# places the program at a multiple of 64 KiB: the low 16 bits of every code
# address are the link's, the same in every process, and the address above
# them stays random.
#
# velkorin_align_load_address(TARGET) does this (VELKORIN_ALIGNED_LOAD, ON
# by default) and records the alignment in TARGET's VELKORIN_LOAD_ALIGNMENT.

option(VELKORIN_ALIGNED_LOAD "Load velkorin at a 64 KiB boundary, the same low address bits in every process" ON)

set(VELKORIN_LOAD_ALIGNMENT 65536)

function(velkorin_align_load_address target)
  if(NOT VELKORIN_ALIGNED_LOAD)
    return()
  endif()
  math(EXPR hex "${VELKORIN_LOAD_ALIGNMENT}" OUTPUT_FORMAT HEXADECIMAL)
  target_link_options(${target} PRIVATE "LINKER:-z,max-page-size=${hex}")
  set_property(TARGET ${target} PROPERTY VELKORIN_LOAD_ALIGNMENT ${VELKORIN_LOAD_ALIGNMENT})
endfunction()
