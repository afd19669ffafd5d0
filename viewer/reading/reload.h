#pragma once

// perechitat, the reading of a changed file again.

#include "contourreader.h"
#include "dialogs.h"
#include "viewstate.h"

#include <string>
#include <vector>

/// Reads file no. 1 or 2 anew from path into temporaries. Only a read that
/// succeeds replaces the file's lines and points (ViewState::swapFile);
/// whatever else happens, the state stays exactly as it was. Ns, Otob and
/// the view are never touched. The read's messages go to dialogs.
ReadOutcome perechitat(ViewState& s, Dialogs& dialogs, int file, const std::string& path);

/// What a refused read said, for a reload that shows no box: its last
/// message that is not an information, empty when there was none.
std::string refusalText(const std::vector<ShownMessage>& shown);
