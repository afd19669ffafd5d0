#pragma once

#include "contour.h"
#include "dialogs.h"
#include "parobr.h"

#include <cstdint>
#include <string>
#include <vector>

/// The whole working state of the generator and its three work steps. The
/// window holds one of these, shows its button states and passes its dialogs;
/// the command-line mode runs the same steps with dialogs answered from the
/// command line.
class Obrabotka {
public:
    ParObr par;

    // File no. 1, the outer contour (MasNX, MasNY, MasNZ, KNo = N.count).
    TextLines StrN;
    Contour N;
    // File no. 2, the inner contour (MasVX, MasVY, MasVZ, KVo = V.count);
    // after ShFno2 its Z holds the corrected heights.
    TextLines StrV;
    Contour V;

    // Limits of the trace, fixed by ShFno2.
    double VrMin = 0;
    double VrMax = 0;
    double KorXN = 0;
    double KorXK = 0;
    double VrZmin = 0;

    // The last computed program, rounded to thousandths, and its lines.
    std::vector<double> MasPX, MasPY, MasPZ;
    std::int16_t Nok = 0;
    std::vector<std::string> StrP;

    // Enabled states of the three work buttons.
    bool shFno1Enabled = true;
    bool shFno2Enabled = false;
    bool vychProEnabled = false;

    /// Reads and checks file no. 1, the outer contour.
    void ShFno1(Dialogs& dialogs);
    /// Reads, checks and corrects file no. 2, the inner contour, and offers
    /// its export.
    void ShFno2(Dialogs& dialogs);
    /// Computes the machining program and writes it to a file the user names.
    /// Returns true when the file was written.
    bool VychPro(Dialogs& dialogs);
};
