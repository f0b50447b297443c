# The consumers an outside project builds, included by its CMakeLists.txt:
# the C++ and the C program on the math libraries, and a program on the
# start-up.
add_executable(consumer ${CMAKE_CURRENT_LIST_DIR}/consumer.cpp)
target_link_libraries(consumer PRIVATE kestral::kestral kestral::reference)

add_executable(consumer_c ${CMAKE_CURRENT_LIST_DIR}/consumer.c)
set_target_properties(consumer_c PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_link_libraries(consumer_c PRIVATE kestral::kestral kestral::reference)

add_executable(startup_consumer ${CMAKE_CURRENT_LIST_DIR}/startup_consumer.cpp)
target_link_libraries(startup_consumer PRIVATE kestral::startup)
