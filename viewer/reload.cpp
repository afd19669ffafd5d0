/*
 * Reads a file into a scratch state and swaps it in only when the read succeeds; a refusal is
 * explained by its first message that is no information.
 */
#include "reload.h"

#include "loader.h"

ReadOutcome perechitat(ViewState& s, Dialogs& dialogs, int file, const std::string& path)
{
    ViewState fresh;
    const ReadOutcome outcome = zagruzka(fresh, dialogs, file, &path);
    if (outcome == ReadOutcome::Read) {
        s.swapFile(fresh, file);
        ++s.Chteniya; // the file's points changed
    }
    return outcome;
}

std::string refusalText(const std::vector<ShownMessage>& shown)
{
    for (const ShownMessage& m : shown)
        if (m.style != MessageStyle::Information)
            return m.text;
    return {};
}
