// The look ahead of a contour reading: how much of an input a reading needs
// before a limit refuses it, and the whole input otherwise.

#include "readprefix.h"

#include "contourreader.h"
#include "fastreader.h"
#include "readermessages.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Checks how many leading bytes neededPrefix asks for, given a text or an open file and a line
// limit. The answer is the whole size unless the bytes seen so far can already only lead to a
// refusal. The later tests give such files to readContourPath and readContourPathFast, collect the
// messages in ScriptedDialogs, and want the same refusal and the same texts from both readers.
constexpr std::uint64_t kMiB = kPrefixSpan;
constexpr std::int64_t kGenerator = 32031;
// So high that none of these inputs reaches it, which leaves the line length as the one reason to
// stop early.
constexpr std::int64_t kViewer = INT32_MAX;

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

struct PrefixCase {
    const char* name;
    std::string bytes;
    std::int64_t maxLines;
    std::uint64_t needed; // UINT64_MAX: all of it
};

TEST(NeededPrefix, StopsAtTheFirstLimitThatCanOnlyRefuse)
{
    // Each CR LF line has 10 bytes, so one line too many is certain after 320310 bytes, right
    // behind the 32031st line end. Cutting off the last CR LF leaves exactly 32031 lines, which is
    // still allowed.
    const std::string crlfLines = repeat("X1 Y2 Z3\r\n", 32031);
    const std::string lfLines = repeat("X1 Y2 Z3\n", 32031);
    // Length is judged by spans of kMiB bytes. In "two MiB of one line" the first span still holds
    // the CR LF near its head and the second has no line end, so 2 * kMiB is enough although seven
    // more bytes follow. Spans of spaces do not count as too long.
    const PrefixCase cases[] = {
        {"a small file", "X1 Y1\r\nX2 Y2\r\n", kGenerator, UINT64_MAX},
        {"two MiB of one line", "X1 Y1\r\n" + std::string(2 * kMiB, '7'), kViewer, 2 * kMiB},
        {"the same for the generator", "X1 Y1\r\n" + std::string(2 * kMiB, '7'), kGenerator, 2 * kMiB},
        {"a line feed in every MiB", repeat(std::string(kMiB - 1, '7') + "\n", 3), kViewer, UINT64_MAX},
        {"MiBs of spaces are an empty line", "X1\r\n" + std::string(3 * kMiB, ' '), kViewer, UINT64_MAX},
        {"a long line that is mostly spaces", std::string(kMiB, ' ') + "X1" + std::string(kMiB, ' '), kViewer,
         UINT64_MAX},
        {"exactly the largest line count", crlfLines.substr(0, crlfLines.size() - 2), kGenerator, UINT64_MAX},
        {"one CR LF too many", crlfLines + "X", kGenerator, crlfLines.size()},
        {"one LF too many", lfLines + "X", kGenerator, lfLines.size()},
        {"the viewer does not count", crlfLines + crlfLines, kViewer, UINT64_MAX},
        // LF lines that one CR LF line could still hold: not certain, looked on.
        {"short LF lines gathered by a CR LF", std::string(32031, '\n') + "X1\r\n", kGenerator, UINT64_MAX},
    };
    for (const PrefixCase& c : cases) {
        const std::uint64_t want = c.needed == UINT64_MAX ? c.bytes.size() : c.needed;
        EXPECT_EQ(neededPrefix(c.bytes, c.maxLines), want) << c.name;
        // From a file the same.
        TempDir dir;
        const std::string path = dir.write("f.txt", c.bytes);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(neededPrefix(fd, c.bytes.size(), c.maxLines), want) << c.name;
        ::close(fd);
    }
}

TEST(NeededPrefix, ASparseFileOfNulBytesIsOneLineTooLong)
{
    TempDir dir;
    const std::string path = dir.path() + "/zeros.txt";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Growing the file this way writes no data: the 2 GiB read as NUL bytes but take up next to no
    // disk space.
    ASSERT_EQ(::ftruncate(fd, off_t(2048) << 20), 0);
    EXPECT_EQ(neededPrefix(fd, std::uint64_t(2048) << 20, kViewer), kMiB);
    ::close(fd);

    // Both readers refuse its first line, as for the whole of it.
    ScriptedDialogs d;
    TextLines lines;
    Contour contour;
    ContourReadOptions generator;
    generator.maxLines = kGenerator;
    EXPECT_EQ(readContourPath(d, path, generator, lines, contour), ReadOutcome::Refused);
    ScriptedDialogs e;
    KeptLines kept;
    EXPECT_EQ(readContourPathFast(e, path, ContourReadOptions{}, FastReadSettings{}, kept, contour),
              ReadOutcome::Refused);
    for (const ScriptedDialogs* s : {&d, &e}) {
        ASSERT_EQ(s->shown.size(), 1u);
        EXPECT_EQ(s->shown[0].text, "Строка под номером 1" + readmsg::kLineTooLong2);
    }
}

TEST(NeededPrefix, ALongLineAfterOthersKeepsItsNumberAndWhatCameBefore)
{
    // Lines before the long one are read as ever; an earlier error still wins.
    TempDir dir;
    // Three spans long, so that whatever comes before it, whole spans without a line end lie
    // inside it.
    const std::string tail(3 * kMiB, 'Q');
    const struct {
        std::string bytes;
        std::vector<std::string> texts;
    } cases[] = {
        {"X1\r\n\r\nX2\r\n" + tail + "\r\nX3\r\n", {"В первом файле было убрано 1 пустых строчек.",
                                                    "Строка под номером 4" + readmsg::kLineTooLong2}},
        {"X1\r\nY-\r\n" + tail, {readmsg::kConversionY + "2"}},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("long.txt", c.bytes);
        ContourReadOptions options;
        options.emptyLinesPrefix = "В первом файле было убрано ";
        ScriptedDialogs fast;
        KeptLines kept;
        Contour contour;
        EXPECT_EQ(readContourPathFast(fast, path, options, FastReadSettings{}, kept, contour), ReadOutcome::Refused);
        EXPECT_EQ(fast.texts(), c.texts);
        ScriptedDialogs plain;
        TextLines lines;
        // Set after the fast reading, so the line limit applies to the plain reader alone. The
        // options are made anew for each case and do not carry it over.
        options.maxLines = kGenerator;
        EXPECT_EQ(readContourPath(plain, path, options, lines, contour), ReadOutcome::Refused);
        EXPECT_EQ(plain.texts(), c.texts);
    }
}

} // namespace
