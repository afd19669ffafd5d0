#pragma once

// perechitat, the reading of a changed file again.

#include "contourreader.h"
#include "dialogs.h"
#include "viewstate.h"

#include <cstdint>
#include <functional>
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

/// What identifies the content of a path without reading it: taken just
/// before its bytes are read and compared afterwards, so that a change made
/// while the read (or a message box of it) was under way is never missed.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0; ///< modification time, nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path);

/// A file still being written: its last line has no line end (or it is
/// empty) and it changed within this many milliseconds.
inline constexpr int kUnfinishedMs = 500;

enum class Freshness {
    Settled,    ///< the file is as it was read, and looks complete
    Changed,    ///< the file changed after the stamp was taken
    Unfinished, ///< unchanged, but its writer seems to be in the middle of it
};

/// How the file at path stands against the stamp taken before it was read,
/// at the wall-clock time nowNs.
Freshness freshnessAfterRead(const std::string& path, const FileStamp& before, std::int64_t nowNs);

/// The wall-clock time in nanoseconds since the epoch, as file times count.
std::int64_t wallClockNs();

/// A file that seems to be being written is looked at again after this many
/// milliseconds, at most this many times (about two seconds); then it is
/// shown as it was read, and the window says so.
inline constexpr int kSettleRetryMs = 100;
inline constexpr int kSettleRounds = 20;

struct Reread {
    ReadOutcome outcome = ReadOutcome::Cancelled;
    Freshness freshness = Freshness::Settled;
    FileStamp read; ///< the file as it was when its bytes were read
};

/// perechitat for a file that may be changing: the file's stamp is taken
/// before its bytes are read and its freshness after. A read of a file that
/// is not Settled replaces nothing (its outcome is Cancelled) unless it is
/// the last chance, when it is taken as perechitat takes it.
Reread perechitatSettled(ViewState& s, Dialogs& dialogs, int file, const std::string& path, bool lastChance);

/// zagruzka of a file given by its path, for a picture drawn once (no window
/// to read it again later): read aside with its messages kept, and read
/// again after sleep(kSettleRetryMs) while it is not Settled, at most
/// kSettleRounds times; then the kept messages of the last read go to
/// dialogs in their order and a successful read takes its place in s as
/// zagruzka would. unfinished tells whether the file was still changing.
ReadOutcome zagruzkaSettled(ViewState& s, Dialogs& dialogs, int file, const std::string& path,
                            const std::function<void(int ms)>& sleep, bool& unfinished);
