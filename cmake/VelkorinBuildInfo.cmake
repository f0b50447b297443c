# What a result file says made it: the build type, the C++ compiler's flags
# for it (without the build directory's name), and the source (`git describe
# --always --dirty` of the checkout at configure time, else the version). Sets VELKORIN_BUILD_TYPE,
# VELKORIN_CXX_FLAGS and VELKORIN_SOURCE.
set(VELKORIN_BUILD_TYPE "${CMAKE_BUILD_TYPE}")
string(TOUPPER "${CMAKE_BUILD_TYPE}" _velkorin_config)
string(STRIP "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_velkorin_config}}" VELKORIN_CXX_FLAGS)
# A prefix map names the directory the build ran in (dpkg-buildflags gives
# -ffile-prefix-map=DIR=.): left out, so that two builds of one source in two
# places make the same program.
string(REGEX REPLACE "(^| )-f(file|debug|macro)-prefix-map=[^ ]*" "" VELKORIN_CXX_FLAGS "${VELKORIN_CXX_FLAGS}")
string(STRIP "${VELKORIN_CXX_FLAGS}" VELKORIN_CXX_FLAGS)
string(REPLACE "\\" "\\\\" VELKORIN_CXX_FLAGS "${VELKORIN_CXX_FLAGS}")
string(REPLACE "\"" "\\\"" VELKORIN_CXX_FLAGS "${VELKORIN_CXX_FLAGS}")
set(VELKORIN_SOURCE "${PROJECT_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    RESULT_VARIABLE _velkorin_git_result
    OUTPUT_VARIABLE _velkorin_git_describe
    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_velkorin_git_result EQUAL 0 AND NOT _velkorin_git_describe STREQUAL "")
    set(VELKORIN_SOURCE "${_velkorin_git_describe}")
  endif()
endif()
