// kestral-probe: does this x87 compute the bits recorded on hardware?
#include "probe/program.h"

int main(int argc, char* argv[]) { return probe::ProgramMain(argc, argv); }
