#pragma once

// zagruzka, the reading of a file into the viewer's state.

#include "contourreader.h"
#include "dialogs.h"
#include "viewstate.h"

#include <cstdint>
#include <string>

/// The reader's settings for file no. 1 or 2 of the viewer: 32-bit counts,
/// the point count set after the last line, no closing message.
ContourReadOptions viewerReadOptions(int file);

/// ZagF1 (file 1) and ZagF2 (file 2) without the button: asks for a file, or
/// takes the path given, reads it into the file's lines and points and, on
/// success, advances Ns (and for file no. 1 sets Otob to 1). A file that
/// yields no point is refused with a message and does not count as read.
/// A G-code program (a line beginning with a G or M word) reads as G-code,
/// with the kind of every point; every other file exactly as a contour file.
/// Returns Read only when the file now counts as read.
ReadOutcome zagruzka(ViewState& s, Dialogs& dialogs, int file, const std::string* path = nullptr);

/// The text of line number line (from 1, empty lines counted) of file no. 1
/// or 2, as read; empty when no point of the file came from that line.
std::string pointLineText(const ViewState& s, int file, std::uint32_t line);
