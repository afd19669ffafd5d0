#pragma once

/// The seven machining parameters, millimetres, in the order of the
/// parameter file.
struct ParObr {
    double StNah = 15;   ///< offset at the start of the trace
    double StKon = 20;   ///< offset at the end of the trace
    double ProNah = 2;   ///< deflection at the start of the trace
    double ProKon = 3;   ///< deflection at the end of the trace
    double Vrez = 3;     ///< depth of cut into the workpiece
    double SagObr = 0.5; ///< machining step along X
    double SagDir = 5;   ///< largest Y step of the program within a cross-section

    static constexpr int kCount = 7;
    /// Value number i (0..6) in file order.
    double& operator[](int i);
    double operator[](int i) const;
};
