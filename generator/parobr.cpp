// ParObr, the seven machining parameters, reached by index in file order.
#include "parobr.h"

double& ParObr::operator[](int i)
{
    double* const values[kCount] = {&StNah, &StKon, &ProNah, &ProKon, &Vrez, &SagObr, &SagDir};
    return *values[i];
}

double ParObr::operator[](int i) const
{
    return const_cast<ParObr&>(*this)[i];
}
