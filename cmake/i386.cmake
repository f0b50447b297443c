# Toolchain file of the 32-bit x86 build:
#
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake
#
# The host's own compiler (g++ or clang++) with -m32 and an i686 baseline, the
# libraries from Debian's i386 multiarch tree (/usr/lib/i386-linux-gnu),
# never the host's x86-64 ones. An x86-64 machine runs the programs and the
# tests natively, so this is not a cross build: try_run and the tests' own
# discovery run as on any native build.
#
# The baseline is the one of Debian's i386 port: i686, an x87 and no SSE.
# KESTRAL itself is built on that baseline (-mfpmath=387, no SSE), its
# wrappers included, so it runs on every x86 with an x87. Everything else (the
# program, the runtime, the reference set, the tools and the tests) adds
# -msse2 -mfpmath=sse in the top-level CMakeLists.txt: their double and float
# arithmetic is then rounded once, to the type, exactly as on x86-64. On the
# x87 it would be computed at the precision control's 64 bits and rounded to
# double only when stored (and not even then where the compiler keeps the
# value in a register), so a drawn argument, a calibration time or a
# report's number could differ in its last bit. -ffloat-store does not cure
# that: it rounds at every store, which still rounds twice. Long double
# arithmetic is the x87's on both targets and is the same either way.
#
# Needs (Debian): g++-multilib, and for the tests libgtest-dev:i386,
# libgmock-dev:i386, libmpfr-dev:i386 and libgmp-dev:i386 (after
# dpkg --add-architecture i386). A missing one stops the configure with a
# message naming it.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CROSSCOMPILING FALSE)

# The target's flags; the consumer tests build their outside programs with
# them too.
set(VELKORIN_TARGET_FLAGS -m32 -march=i686)
list(JOIN VELKORIN_TARGET_FLAGS " " CMAKE_C_FLAGS_INIT)
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")

# find_library, find_path and find_package look in the i386 multiarch
# directories; the x86-64 ones are ignored outright, so that a missing i386
# package is reported as missing instead of its x86-64 twin being taken.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH
  /usr/lib/x86_64-linux-gnu
  /lib/x86_64-linux-gnu
  /usr/lib/x86_64-linux-gnu/cmake
  /usr/include/x86_64-linux-gnu)

# Installed (and packed) into Debian's multiarch directory for i386, where
# the 32-bit toolchain, CMake and pkg-config look for 32-bit libraries, and
# beside an x86-64 install instead of over it.
set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib)")

# Before CMake's own compiler test (whose failure names no package): can the
# compiler build and link a 32-bit C++ program? Once per configure; the
# try_compile projects that read this file again skip it.
get_property(velkorin_i386_checked GLOBAL PROPERTY VELKORIN_I386_CHECKED)
if(NOT velkorin_i386_checked AND NOT CMAKE_IN_TRY_COMPILE)
  set_property(GLOBAL PROPERTY VELKORIN_I386_CHECKED TRUE)
  if(CMAKE_CXX_COMPILER)
    set(velkorin_cxx ${CMAKE_CXX_COMPILER})
  elseif(DEFINED ENV{CXX})
    set(velkorin_cxx $ENV{CXX})
  else()
    find_program(velkorin_cxx NAMES c++ g++ clang++ NO_CACHE)
  endif()
  set(velkorin_probe ${CMAKE_BINARY_DIR}/CMakeFiles/i386-probe)
  file(WRITE ${velkorin_probe}.cpp "#include <cstdio>\n#include <cmath>\n"
       "static_assert(sizeof(void*) == 4, \"not a 32-bit target\");\n"
       "int main() { std::printf(\"%Lg\", sqrtl(2.0L)); }\n")
  execute_process(
    COMMAND ${velkorin_cxx} ${VELKORIN_TARGET_FLAGS} ${velkorin_probe}.cpp -o ${velkorin_probe}
    RESULT_VARIABLE velkorin_rc OUTPUT_VARIABLE velkorin_out ERROR_VARIABLE velkorin_out)
  if(NOT velkorin_rc EQUAL 0)
    message(FATAL_ERROR
      "${velkorin_cxx} cannot build a 32-bit x86 program (-m32): the multilib toolchain is "
      "missing. Install the Debian package g++-multilib (apt-get install g++-multilib), "
      "which brings the 32-bit C and C++ runtimes (libc6-dev-i386, lib32stdc++-dev).\n"
      "The compiler said:\n${velkorin_out}")
  endif()
endif()
