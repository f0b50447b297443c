# The emulated PC, the DOS and BIOS services and the Linux console.
velkorin_add_test(pc_test SOURCES pc_test.cpp LIBS platform)
