# Dependencies that stop the configure when missing, with a message naming
# the Debian package to install: qualified with the architecture (for
# example libgtest-dev:i386) when the build's target is not the host's.

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(VELKORIN_DEBIAN_ARCH i386)
else()
  set(VELKORIN_DEBIAN_ARCH amd64)
endif()

# velkorin_missing_packages(WHAT PACKAGE...): the fatal error.
function(velkorin_missing_packages what)
  set(names ${ARGN})
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(TRANSFORM names APPEND :${VELKORIN_DEBIAN_ARCH})
  endif()
  list(JOIN names " " names)
  message(FATAL_ERROR "${what} for this build's target (${CMAKE_LIBRARY_ARCHITECTURE}) not found: "
                      "install the Debian packages ${names}")
endfunction()

# GoogleTest and GoogleMock, for the test executables.
macro(velkorin_require_gtest)
  find_package(GTest)
  if(NOT GTest_FOUND)
    velkorin_missing_packages(GoogleTest libgtest-dev libgmock-dev)
  endif()
endmacro()
