#pragma once

// Skettan's command line and its PNG mode.

#include "dialogs.h"
#include "figures.h"

#include <iosfwd>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What the command line asks for: the window with up to two files, or a
/// picture written as PNG without a window.
struct CommandLine {
    bool help = false;        ///< --help: the help text, nothing else
    bool png = false;
    std::string out;          ///< the PNG file
    std::int16_t SisKor = 1;  ///< --view xy|xz|yz
    bool vid3D = false;       ///< --view iso or --view AZ,EL: the 3D view
    double az = 0, el = 0;    ///< its azimuth and elevation in degrees
    bool text = false;        ///< --text: the text display on
    bool fit = false;         ///< --fit: the view fitted to the contours, as the key F does
    bool info = false;        ///< --info: the figures of the files printed, no window
    bool json = false;        ///< --json (with --info): one JSON object per file
    double rapid = 5000;      ///< --rapid MM_PER_MIN: the rate at which the figures time rapid moves
    std::vector<std::string> files;
};

/// Reads the arguments (without the program name and Qt's own options);
/// nullopt for a usage error.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args);

/// Reads the files as ZagF1 and ZagF2 would, draws the picture of a window of
/// the start-up size (fitted to the contours with --fit) and writes it. 0 when written, 1 when a file was refused
/// or the picture could not be written: the output is checked before any
/// file is read (not a device, FIFO or folder, none of the files drawn), and
/// replaced only whole. Needs a QGuiApplication.
int writePng(const CommandLine& cl, Dialogs& dialogs);

/// Reads the files as ZagF1 and ZagF2 would (waiting a little for one still
/// being written, as the PNG mode does) and prints their figures to out:
/// lines "name: value" as the key S shows them (a file's block after an
/// empty line), or with --json one JSON object per file and line. 0 when
/// printed, 1 when a file was refused (nothing printed).
int printInfo(const CommandLine& cl, Dialogs& dialogs, std::ostream& out);

/// The figures of one file as a JSON object on one line (keys in English,
/// numbers as numbers: millimetres and seconds to 0.001).
std::string figuresJson(const FileFigures& f, int file, const std::string& path, std::int64_t lines,
                        std::int64_t points, double rapidRate);

/// The whole program: 2 for a usage error, 0 after --help, 1 for a window
/// without a display, else the PNG mode's result or the window's run.
int runSkettan(int argc, char** argv);
