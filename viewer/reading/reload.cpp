// perechitat: a file read again, replacing the old only when the read succeeds.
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
    // The refusal is the read's last word: a note before it (such as the
    // arrays cut to the points) is not the reason.
    for (auto m = shown.rbegin(); m != shown.rend(); ++m)
        if (m->style != MessageStyle::Information)
            return m->text;
    return {};
}
