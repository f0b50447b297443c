/*
 * Passes the arguments on; ProgramMain's return value becomes the exit code.
 */
#include "driver/program.h"

int main(int argc, char** argv) { return driver::ProgramMain(argc, argv); }
