#pragma once

// ViewState, the viewer's whole state: the two files and the view.

#include "contour.h"
#include "fastreader.h"
#include "figures.h"

#include <cstdint>
#include <utility>
#include <vector>

/// Size of the drawing area of the window, in pixels (11280 x 7275 twips).
inline constexpr int kRisWidth = 752;
inline constexpr int kRisHeight = 485;

/// The whole state of the viewer: the two files read and the settings of the
/// view. The window owns one; the renderer, the controls and the animated
/// drawing work on it.
struct ViewState {
    std::int16_t Sost = 1;    ///< direction of the stepping controls: 1 increase, 2 decrease
    double Shag = 1.1;        ///< zoom step factor, tenths from 1.1 to 2.0
    double Mah = 1.0;         ///< scale: half-width Sir * Mah, half-height Vys * Mah; > 0
    double SmeX = 0;          ///< horizontal drawing coordinate at the centre
    double SmeY = 0;          ///< vertical drawing coordinate at the centre
    std::int16_t Ns = 1;      ///< 1 nothing read, 2 file no. 1, 3 files no. 1 and no. 2
    std::int16_t Otob = 1;    ///< text display: 1 off, 2 on
    std::int32_t Mas1Count = 0; ///< lines of file no. 1 kept
    std::int32_t KolSt1 = 0;  ///< points of file no. 1
    std::int32_t Mas2Count = 0; ///< lines of file no. 2 kept
    std::int32_t KolSt2 = 0;  ///< points of file no. 2
    double Vys = 100;         ///< half-height of the visible area at Mah 1, millimetres
    double Koef = 0;          ///< outer width / outer height of the window at start-up
    double Sir = 0;           ///< half-width of the visible area at Mah 1: Koef * Vys
    std::int16_t Req = 1;     ///< pause after each animated segment, milliseconds
    std::int16_t SisKor = 1;  ///< projection: 1 XY, 2 XZ, 3 YZ
    std::int16_t VyhodZ = 2;  ///< animated drawing: 1 running, 2 asked to stop
    std::int16_t Peryv = 0;   ///< animated drawing at a pause point: 1 go on, 2 hold
    bool Vid3D = false;       ///< the turned 3D view is shown in place of SisKor's flat projection
    double Az = 0;            ///< 3D view: azimuth in degrees, the turn about Z
    double El = 90;           ///< 3D view: elevation in degrees, the tilt about the screen's horizontal
    bool Centr = false;       ///< CentrX, CentrY, CentrZ hold the model point of the last turn
    double CentrX = 0, CentrY = 0, CentrZ = 0;
    std::uint64_t Chteniya = 0; ///< reads of either file so far (tells caches that the points changed)

    TextLines Str1;           ///< first lines of file no. 1 (up to kTextLinesShown), trimmed, empty ones dropped
    Contour Mas1;             ///< Mas1X, Mas1Y, Mas1Z as Mas1.X, Mas1.Y, Mas1.Z
    TextLines Str2;
    Contour Mas2;             ///< Mas2X, Mas2Y, Mas2Z
    /// For every point of file no. 1 and no. 2, the number of the line of the
    /// file (from 1, empty lines counted) that it came from.
    std::vector<std::uint32_t> Line1;
    std::vector<std::uint32_t> Line2;
    /// For every point of a G-code program (file no. 1 and no. 2): 1 when the
    /// segment that ends at it is a rapid move, else 0. Empty for every other
    /// file, which draws in its file's colour alone.
    std::vector<std::uint8_t> Kind1;
    std::vector<std::uint8_t> Kind2;
    /// What finds any line of file no. 1 and no. 2 again in the file: Str1
    /// and Str2 keep only the lines the text display can show.
    LineIndex Index1;
    LineIndex Index2;
    /// The figures of file no. 1 and no. 2 (extents, lengths, time), gathered
    /// while the file was read.
    FileFigures Figures1;
    FileFigures Figures2;

    /// Steps 1 and 2 of the start-up: the initial values and the aspect ratio
    /// from the window's outer size (any unit, the ratio counts).
    void nachalo(double outerWidth, double outerHeight)
    {
        Shag = 1.1;
        Mah = 1.0;
        SmeX = 0;
        SmeY = 0;
        Vys = 100;
        Sost = 1;
        Otob = 1;
        Ns = 1;
        Req = 1;
        SisKor = 1;
        VyhodZ = 2;
        Vid3D = false;
        Centr = false;
        // The window's size is kept in single precision.
        Koef = static_cast<double>(static_cast<float>(outerWidth) / static_cast<float>(outerHeight));
        Sir = Koef * Vys;
    }

    /// Exchanges everything read from file no. 1 or 2 with another state:
    /// lines, points, counts, line numbers and point kinds (a field added
    /// per file belongs here too). The view and Ns are left alone.
    void swapFile(ViewState& other, int file)
    {
        using std::swap;
        if (file == 1) {
            swap(Str1, other.Str1);
            swap(Mas1, other.Mas1);
            swap(Mas1Count, other.Mas1Count);
            swap(KolSt1, other.KolSt1);
            swap(Line1, other.Line1);
            swap(Kind1, other.Kind1);
            swap(Index1, other.Index1);
            swap(Figures1, other.Figures1);
        } else {
            swap(Str2, other.Str2);
            swap(Mas2, other.Mas2);
            swap(Mas2Count, other.Mas2Count);
            swap(KolSt2, other.KolSt2);
            swap(Line2, other.Line2);
            swap(Kind2, other.Kind2);
            swap(Index2, other.Index2);
            swap(Figures2, other.Figures2);
        }
    }
};
