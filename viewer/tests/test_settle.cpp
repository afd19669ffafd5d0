// Reading a file that may still be being written: its stamp and freshness,
// and the read that waits for it (the picture of the command line).

#include "reload.h"

#include "viewermessages.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

void age(const std::string& path, int seconds)
{
    timespec t[2];
    ::clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= seconds;
    t[1] = t[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

TEST(Freshness, TellsAFileBeingWrittenFromOneAtRest)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        int ageSeconds;   // how long ago it was written
        const char* then; // written after the stamp; null for none
        Freshness want;
    } cases[] = {
        {"complete, just written", "X1\r\nX2\r\n", 0, nullptr, Freshness::Settled},
        {"cut after its CR, just written", "X1\r\nX2 Z41.495\r", 0, nullptr, Freshness::Unfinished},
        {"cut mid-number, just written", "X1\r\nX2 Z41.4", 0, nullptr, Freshness::Unfinished},
        {"empty, just written", "", 0, nullptr, Freshness::Unfinished},
        {"cut, but at rest for ten seconds", "X1\r\nX2 Z41.495\r", 10, nullptr, Freshness::Settled},
        {"empty and at rest", "", 10, nullptr, Freshness::Settled},
        {"grown after the stamp", "X1\r\n", 10, "X1\r\nX2\r\n", Freshness::Changed},
        {"replaced after the stamp", "X1\r\n", 10, "rename", Freshness::Changed},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("f.txt", c.bytes);
        if (c.ageSeconds)
            age(path, c.ageSeconds);
        const FileStamp before = stampOf(path);
        EXPECT_TRUE(before.exists);
        if (c.then && std::string(c.then) == "rename") {
            const std::string other = dir.write("g.txt", c.bytes);
            age(other, c.ageSeconds);
            ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        } else if (c.then) {
            dir.write("f.txt", c.then);
        }
        EXPECT_EQ(freshnessAfterRead(path, before, wallClockNs()), c.want) << c.name;
    }
    // A file that is not there, as it was not there before.
    EXPECT_EQ(freshnessAfterRead(dir.path() + "/none", stampOf(dir.path() + "/none"), wallClockNs()),
              Freshness::Settled);
}

TEST(ZagruzkaSettled, WaitsForTheWriterAndShowsTheLastReadOnly)
{
    TempDir dir;
    const std::string path = dir.write("prog.txt", "X1 Y1\r\n\r\nX2 Y2\r\nX3 Y");
    int sleeps = 0;
    // The writer finishes the file while the read waits.
    const auto finish = [&](int ms) {
        EXPECT_EQ(ms, kSettleRetryMs);
        ++sleeps;
        dir.write("prog.txt", "X1 Y1\r\n\r\nX2 Y2\r\nX3 Y3\r\nX4 Y4\r\n");
    };
    ViewState s;
    ScriptedDialogs d;
    bool unfinished = true;
    ASSERT_EQ(zagruzkaSettled(s, d, 1, path, finish, unfinished), ReadOutcome::Read);
    EXPECT_EQ(sleeps, 1);
    EXPECT_FALSE(unfinished);
    EXPECT_EQ(s.KolSt1, 4);
    EXPECT_EQ(s.Ns, 2);
    EXPECT_EQ(s.Otob, 1);
    EXPECT_EQ(d.texts(), std::vector<std::string>{vmsg::kEmptyLines1 + "2 пустых строчек."});

    // A file at rest is read once.
    age(path, 10);
    ViewState t;
    ScriptedDialogs e;
    ASSERT_EQ(zagruzkaSettled(t, e, 1, path, [&](int) { ++sleeps; }, unfinished), ReadOutcome::Read);
    EXPECT_EQ(sleeps, 1);
    EXPECT_FALSE(unfinished);
}

TEST(ZagruzkaSettled, AFileThatNeverSettlesIsTakenAsLastRead)
{
    TempDir dir;
    std::string bytes = "X1 Y1\r\nX2 Y5 %";
    const std::string path = dir.write("busy.txt", bytes);
    int sleeps = 0;
    const auto grow = [&](int) {
        ++sleeps;
        bytes += "%";
        dir.write("busy.txt", bytes);
    };
    ViewState s;
    s.Ns = 2; // file no. 1 read before
    ScriptedDialogs d;
    bool unfinished = false;
    ASSERT_EQ(zagruzkaSettled(s, d, 2, path, grow, unfinished), ReadOutcome::Read);
    EXPECT_EQ(sleeps, kSettleRounds - 1);
    EXPECT_TRUE(unfinished);
    EXPECT_EQ(s.KolSt2, 2);
    EXPECT_EQ(s.Ns, 3);
    // The last read took the file as it was then.
    EXPECT_EQ(s.Mas2.Y[1], 5.0);
    EXPECT_EQ(std::string(s.Str2[1]), "X2 Y5 " + std::string(static_cast<std::size_t>(kSettleRounds), '%'));
    EXPECT_TRUE(d.shown.empty());
}

} // namespace
