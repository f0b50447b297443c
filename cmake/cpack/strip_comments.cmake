# Run by CPack once it has installed the packages' files into its staging
# directory, before it packs them (CPACK_PRE_BUILD_SCRIPTS): takes out of
# every ELF file and static library the .comment and .note sections the
# compiler and the assembler leave (their names and versions), which the
# programs do not need, as Debian's dh_strip does. The .note.gnu.build-id
# and the other allocated notes are kept; only the unallocated .note is
# removed.

find_program(velkorin_objcopy NAMES objcopy NO_CACHE)
if(NOT velkorin_objcopy)
  message(STATUS "objcopy not found: the packages keep their .comment sections")
  return()
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 8 HEX)
  # ELF (7f 'E' 'L' 'F') or an ar archive ("!<arch>\n").
  if(magic MATCHES "^7f454c46" OR magic STREQUAL "213c617263683e0a")
    execute_process(COMMAND "${velkorin_objcopy}" --remove-section=.comment --remove-section=.note
      --enable-deterministic-archives "${file}"
      RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "objcopy --remove-section=.comment ${file} failed (${rc}): ${err}")
    endif()
  endif()
endforeach()
