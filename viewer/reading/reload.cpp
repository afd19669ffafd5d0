// perechitat: a file read again, replacing the old only when the read succeeds.
#include "reload.h"

#include "loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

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

Reread perechitatSettled(ViewState& s, Dialogs& dialogs, int file, const std::string& path, bool lastChance)
{
    Reread r;
    r.read = stampOf(path);
    ViewState fresh;
    const ReadOutcome outcome = zagruzka(fresh, dialogs, file, &path);
    r.freshness = freshnessAfterRead(path, r.read, wallClockNs());
    if (r.freshness != Freshness::Settled && !lastChance)
        return r;
    r.outcome = outcome;
    if (outcome == ReadOutcome::Read) {
        s.swapFile(fresh, file);
        ++s.Chteniya; // the file's points changed
    }
    return r;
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

FileStamp stampOf(const std::string& path)
{
    FileStamp s;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

std::int64_t wallClockNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

namespace {

/// True when the regular file at path is empty or its last byte is no LF
/// (a CR LF file cut after its CR ends in CR).
bool lacksFinalLineEnd(const std::string& path, std::uint64_t size)
{
    if (size == 0)
        return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char last = 0;
    const ssize_t n = ::pread(fd, &last, 1, static_cast<off_t>(size - 1));
    ::close(fd);
    return n == 1 && last != '\n';
}

} // namespace

Freshness freshnessAfterRead(const std::string& path, const FileStamp& before, std::int64_t nowNs)
{
    const FileStamp now = stampOf(path);
    if (now != before)
        return Freshness::Changed;
    if (!now.exists)
        return Freshness::Settled;
    const bool recent = nowNs - now.modifiedNs < std::int64_t(kUnfinishedMs) * 1000000;
    if (recent && lacksFinalLineEnd(path, now.size))
        return Freshness::Unfinished;
    return Freshness::Settled;
}

ReadOutcome zagruzkaSettled(ViewState& s, Dialogs& dialogs, int file, const std::string& path,
                            const std::function<void(int ms)>& sleep, bool& unfinished)
{
    ViewState trial;
    ScriptedDialogs kept;
    ReadOutcome outcome = ReadOutcome::Cancelled;
    for (int round = 1;; ++round) {
        trial = ViewState();
        kept = ScriptedDialogs();
        const FileStamp before = stampOf(path);
        outcome = zagruzka(trial, kept, file, &path);
        unfinished = freshnessAfterRead(path, before, wallClockNs()) != Freshness::Settled;
        if (!unfinished || round >= kSettleRounds)
            break;
        sleep(kSettleRetryMs);
    }
    for (const ShownMessage& m : kept.shown)
        dialogs.message(m.text, m.style, m.title);
    if (outcome != ReadOutcome::Read)
        return outcome;
    s.swapFile(trial, file);
    ++s.Chteniya;
    s.Ns = trial.Ns;
    if (file == 1)
        s.Otob = trial.Otob;
    return outcome;
}
