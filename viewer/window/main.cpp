// Skettan's entry.
#include "skettancli.h"

int main(int argc, char** argv) { return runSkettan(argc, argv); }
