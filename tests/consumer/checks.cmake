# Helpers of the consumer scripts, included by them.

# Installs the components given of the build in BUILD_DIR, configuration
# CONFIG, into `prefix`, which is emptied first.
function(install_build prefix)
  file(REMOVE_RECURSE ${prefix})
  set(config_args "")
  if(CONFIG)
    set(config_args --config ${CONFIG})
  endif()
  foreach(component IN LISTS ARGN)
    execute_process(
      COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args}
        --component ${component}
      RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cmake --install ${BUILD_DIR} --component ${component} failed (${rc})")
    endif()
  endforeach()
endfunction()

# Appends to the variable `failures` a line for each item of the list named
# `want_list` that the list named `got_list` lacks ("<missing> <item>"), and
# for each item of `got_list` that `want_list` lacks ("<unexpected> <item>").
function(compare_sets want_list got_list missing unexpected)
  set(absent ${${want_list}})
  list(REMOVE_ITEM absent ${${got_list}})
  set(extra ${${got_list}})
  list(REMOVE_ITEM extra ${${want_list}})
  foreach(item IN LISTS absent)
    string(APPEND failures "${missing} ${item}\n")
  endforeach()
  foreach(item IN LISTS extra)
    string(APPEND failures "${unexpected} ${item}\n")
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()
