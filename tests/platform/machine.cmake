# The emulated PC, the DOS and BIOS services and the Linux console.
velkorin_add_test(pc_test SOURCES pc_test.cpp LIBS platform)

# A program on the platform layer that console_test runs in a pseudo-terminal.
add_executable(console_probe console_probe.cpp)
target_link_libraries(console_probe PRIVATE platform velkorin_warnings)

velkorin_add_test(console_test SOURCES console_test.cpp LIBS platform util)
target_compile_definitions(console_test PRIVATE CONSOLE_PROBE="$<TARGET_FILE:console_probe>")
add_dependencies(console_test console_probe)

velkorin_add_test(dos_test SOURCES dos_test.cpp LIBS platform util)
