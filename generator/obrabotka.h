#pragma once

// Obrabotka, Korvel's working state and its three work steps.

#include "contour.h"
#include "dialogs.h"
#include "filewrite.h"
#include "parobr.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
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

    /// The files this run has read or written (file no. 1, file no. 2, the
    /// parameter file, the export), which neither the program nor the export
    /// may replace: each is looked at as it is at the moment of writing. A
    /// program may replace the program of an earlier computation.
    std::vector<KeptFile> kept;
    /// Adds a file to kept; sameAs starts the reason of a refusal.
    void keep(const std::string& path, const std::string& sameAs);
    /// How a refusal names the export written by this run (the window's
    /// text when empty).
    std::string exportSameAs;
    /// Where the file name "-" writes the program or the export: standard
    /// output of the command-line mode; the window leaves it null.
    std::ostream* standardOutput = nullptr;
    /// The checks and destinations of the files written.
    WriteOptions writeOptions() const;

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
