// Prints how many CPUs this process may use, for the test that starts it under taskset.
#include "parallel.h"

#include <cstdio>

int main()
{
    std::printf("%u\n", par::usableCpus());
    return 0;
}
