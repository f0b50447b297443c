# Suites of the runtime core: 6-byte reals, number formats, text files and
# the integer reader, program end and runtime errors, the generator.
set(velkorin_mpfr ${MPFR_LIBRARY} ${GMP_LIBRARY})

velkorin_add_test(real48_test SOURCES real48_test.cpp LIBS platform ${velkorin_mpfr})
target_include_directories(real48_test PRIVATE ${MPFR_INCLUDE_DIR})

velkorin_add_test(numfmt_test SOURCES numfmt_test.cpp LIBS platform)
velkorin_add_test(textfile_test SOURCES textfile_test.cpp LIBS platform util)
velkorin_add_test(runtime_test SOURCES runtime_test.cpp LIBS platform)
