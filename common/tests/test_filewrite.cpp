// Safe replacement of files: links, refusals, failures, nothing lost.
#include "filewrite.h"

#include "testfiles.h"

#include "contourreader.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/stat.h>

namespace {

TEST(ReplaceFile, WritesANewFileAndReplacesAnOldOneWholeKeepingItsMode)
{
    TempDir dir;
    const std::string path = dir.file("программа.txt");
    std::string error;
    ASSERT_TRUE(replaceFile(path, "a long first content\r\n", error)) << error;
    // Under the common umask 022 a new file gets 0644. Finding 0640 again after the second write
    // therefore shows that the mode came from the file being replaced.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The new content is much shorter than the old, so bytes left over from the first write would
    // show up in the comparison below.
    ASSERT_TRUE(replaceFile(path, "new\r\n", error)) << error;
    EXPECT_EQ(readBytes(path), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.entries(), 1u); // no temporary file left behind
}

TEST(ReplaceFile, NameNearTheLengthLimitStillWorks)
{
    TempDir dir;
    // The name has 250 + 4 = 254 bytes, one below the usual Linux limit of 255 for a single name.
    // A temporary name built by appending a suffix to the target's name would be too long here, so
    // it has to be formed independently of that name.
    const std::string path = dir.file(std::string(250, 'p') + ".txt");
    std::string error;
    EXPECT_TRUE(replaceFile(path, "N      1 X0. Y0. Z0.\r\n", error)) << error;
    EXPECT_EQ(readBytes(path), "N      1 X0. Y0. Z0.\r\n");
    EXPECT_EQ(dir.entries(), 1u);
}

TEST(ReplaceFile, FailureNamesTheReasonAndLeavesNothingBehind)
{
    TempDir dir;
    // The reasons are compared as whole texts, so a change of wording in the writer has to be made
    // here too. The 300-byte name in the last case is over the 255-byte limit by itself, whatever
    // the folder.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.file("нет/program.txt"), "Нет такого файла или каталога"},
        {dir.path(), "это каталог, а не обычный файл"},
        {dir.file(std::string(300, 'n')), "Слишком длинное имя файла"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(replaceFile(c.path, "x", error)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
    }
    // Counted after all three cases: neither a temporary file nor the folder missing in the first
    // case may have been created.
    EXPECT_EQ(dir.entries(), 0u);
}

} // namespace

// Writing through links, refusing what is no regular file or is an input,
// unnamed temporary files, and reads that are bounded and never block.

#include "readermessages.h"

#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

mode_t modeOf(const std::string& path)
{
    // lstat looks at a link itself, where stat would report its target, and the S_ISLNK checks
    // depend on that. If the call fails, the zeroed st gives mode 0, which matches no file type.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

mode_t newFileMode()
{
    // The mask can be read only by setting it, so it is put back at once. It belongs to the whole
    // process: no other thread should create files between the two calls.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this gives 0666 & ~022 = 0644.
    return 0666 & ~mask;
}

/// Ends the test process if a read or write blocks, instead of a hang.
struct HangGuard {
    // SIGALRM is not handled here, so its default action ends the process after 20 seconds. A
    // process has one alarm: a second guard inside the first would restart the count, and its end
    // would cancel the alarm for both.
    HangGuard() { ::alarm(20); }
    ~HangGuard() { ::alarm(0); }
};

TEST(WriteFile, GoesThroughSymbolicLinksToTheTargetAndKeepsTheLink)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0755), 0);
    const std::string target = dir.write("elsewhere/program.txt", "old program\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // A relative link to a relative link: each is resolved from its own folder.
    ASSERT_EQ(::symlink("elsewhere/program.txt", dir.file("first").c_str()), 0);
    // The chain is second, first, elsewhere/program.txt. Renaming a new file onto the name
    // "second" would turn the link into a regular file, so the writer must find the end of the
    // chain first and replace the file there.
    ASSERT_EQ(::symlink("first", dir.file("second").c_str()), 0);

    std::string error;
    ASSERT_TRUE(replaceFile(dir.file("second"), "new\r\n", error)) << error;
    EXPECT_EQ(readBytes(target), "new\r\n");
    EXPECT_TRUE(S_ISLNK(modeOf(dir.file("first"))));
    EXPECT_TRUE(S_ISLNK(modeOf(dir.file("second"))));
    EXPECT_EQ(modeOf(target) & 07777, 0640u);
    // The three entries are the folder elsewhere and the two links. The count is of direct
    // entries, so program.txt inside elsewhere is not among them.
    EXPECT_EQ(dir.entries(), 3u);
}

TEST(WriteFile, DanglingLinkGetsItsTargetCreatedWithTheModeOfANewFile)
{
    TempDir dir;
    // made.txt does not exist, so there is no old mode to take over.
    ASSERT_EQ(::symlink("made.txt", dir.file("link").c_str()), 0);
    std::string error;
    ASSERT_TRUE(replaceFile(dir.file("link"), "x\r\n", error)) << error;
    EXPECT_EQ(readBytes(dir.file("made.txt")), "x\r\n");
    EXPECT_TRUE(S_ISLNK(modeOf(dir.file("link"))));
    // Temporary files are often created with 0600. That mode must not stay on the finished file:
    // without an old file to follow, the umask decides.
    EXPECT_EQ(modeOf(dir.file("made.txt")) & 07777, newFileMode());
}

TEST(WriteFile, LinkLoopIsRefused)
{
    TempDir dir;
    // Each link leads to the other, so following them never reaches a file. The writer has to stop
    // with the system's reason for too many links, and must not replace one of the two.
    ASSERT_EQ(::symlink("b", dir.file("a").c_str()), 0);
    ASSERT_EQ(::symlink("a", dir.file("b").c_str()), 0);
    std::string error;
    EXPECT_FALSE(replaceFile(dir.file("a"), "x", error));
    EXPECT_EQ(error, "Слишком много уровней символьных ссылок");
    EXPECT_EQ(dir.entries(), 2u);
}

TEST(WriteFile, RefusesWhatIsNoRegularFileAndChangesNothing)
{
    TempDir dir;
    // Opening a FIFO for writing waits until a reader opens it, and no reader exists here. A
    // writer that opens the path before checking its type would hang.
    HangGuard guard;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("fifo", dir.file("to-fifo").c_str()), 0);
    const std::string socketPath = dir.file("sock");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The strict comparison leaves room for the terminating null that strcpy adds. With a very
    // long temporary folder path the test stops here instead of overrunning sun_path.
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socketPath.c_str());
    // Binding is what creates the socket's entry in the folder; nobody needs to listen on it for
    // this test.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    const std::string fifoReason = "это именованный канал (FIFO), а не обычный файл";
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {fifo, fifoReason},
        {dir.file("to-fifo"), fifoReason},
        {socketPath, "это сокет, а не обычный файл"},
        {"/dev/null", "это символьное устройство, а не обычный файл"},
    };
    // outputRefusal and replaceFile must give the same text, so that a caller who asks before
    // doing the work learns the reason the write itself would give.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(outputRefusal(c.path, {}), c.reason) << c.path;
        EXPECT_FALSE(replaceFile(c.path, "x", error)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
    }
    ::close(s);
    // The types are read again because a replacement by rename would have put a regular file in
    // the place of the FIFO, link or socket. For root that could even happen to /dev/null.
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
    EXPECT_TRUE(S_ISLNK(modeOf(dir.file("to-fifo"))));
    EXPECT_TRUE(S_ISSOCK(modeOf(socketPath)));
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
    // The three entries are fifo, to-fifo and sock.
    EXPECT_EQ(dir.entries(), 3u) << "no temporary file";
}

TEST(WriteFile, RefusesAnInputUnderAnyNameAndWritesOtherFiles)
{
    TempDir dir;
    const std::string input = dir.write("inner.txt", "X1 Y2 Z3\r\n");
    ASSERT_EQ(::symlink("inner.txt", dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(::link(input.c_str(), dir.file("hard.txt").c_str()), 0);
    WriteOptions options;
    // identifyFile gives an empty optional for a missing file, as the last check of this test
    // shows. It may be dereferenced here because the input was just written.
    options.inputs.push_back(*identifyFile(input));
    // The reason names the input by the path it was identified with, not by the name the write was
    // tried under.
    const std::string reason = "это тот же файл, что и входной файл " + input;
    // The names are the input's own path, a symbolic link, a hard link and a path with "/./" in
    // it. Comparing path texts would catch only the first of them.
    for (const std::string& name : {input, dir.file("link.txt"), dir.file("hard.txt"), dir.path() + "/./inner.txt"}) {
        std::string error;
        EXPECT_EQ(outputRefusal(name, options), reason) << name;
        EXPECT_FALSE(writeFile(name, "program", options, error)) << name;
        EXPECT_EQ(error, reason) << name;
    }
    EXPECT_EQ(readBytes(input), "X1 Y2 Z3\r\n");
    EXPECT_EQ(dir.entries(), 3u);

    std::string error;
    // The same options still allow a name that belongs to no input, so the refusals above do not
    // come merely from having inputs set.
    EXPECT_EQ(outputRefusal(dir.file("program.txt"), options), std::nullopt);
    EXPECT_TRUE(writeFile(dir.file("program.txt"), "program", options, error)) << error;
    EXPECT_FALSE(identifyFile(dir.file("missing.txt")));
}

TEST(WriteFile, DashWritesToTheStandardOutputGivenAndIsAFileNameWithout)
{
    TempDir dir;
    std::ostringstream out;
    WriteOptions options;
    options.standardOutput = &out;
    std::string error;
    ASSERT_TRUE(writeFile("-", "N      1 X0. Y0. Z0.\r\n", options, error)) << error;
    EXPECT_EQ(out.str(), "N      1 X0. Y0. Z0.\r\n");

    std::ostringstream broken;
    // With badbit set, output to the stream fails without any real device. The writer has to look
    // at the stream's state after writing to notice it.
    broken.setstate(std::ios::badbit);
    options.standardOutput = &broken;
    EXPECT_FALSE(writeFile("-", "x", options, error));
    EXPECT_FALSE(error.empty());

    // replaceFile takes no options and so has no stream to write to; "-" is then an ordinary
    // relative name. The working folder moves into the test's folder so that the file lands there,
    // and moves back because later tests share it.
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    EXPECT_TRUE(replaceFile("-", "file", error)) << error;
    ASSERT_EQ(::chdir(before.c_str()), 0);
    EXPECT_EQ(readBytes(dir.file("-")), "file");
}

/// Whether the folder's file system makes unnamed temporary files.
bool unnamedFilesWork(const std::string& folder)
{
    // O_TMPFILE opens a file that has no name in the folder, and it disappears when closed. The
    // open fails where the file system does not support this.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

/// The write position of the child's open file in folder, or -1 while it has none.
long long childWritePosition(pid_t child, const std::string& folder)
{
    const std::string fds = "/proc/" + std::to_string(child) + "/fd";
    // The folder under /proc is gone once the child has ended and been reaped. The caller then
    // gets -1, which is below any kill point.
    DIR* d = ::opendir(fds.c_str());
    if (!d)
        return -1;
    long long position = -1;
    while (const dirent* e = ::readdir(d)) {
        char target[PATH_MAX] = {};
        const std::string link = fds + "/" + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        // readlink adds no terminating null, so n gives the length. The entries "." and ".." are
        // no links and drop out through n <= 0. An unnamed file shows as folder/#inode (deleted),
        // so the prefix matches it as well as a named one; the slash keeps a folder whose name
        // merely begins alike from matching.
        if (n <= 0 || std::string(target, std::size_t(n)).rfind(folder + "/", 0) != 0)
            continue;
        // The first line of fdinfo is "pos:" followed by the file offset, which is how far the
        // child has written sequentially.
        std::ifstream info("/proc/" + std::to_string(child) + "/fdinfo/" + e->d_name);
        std::string key;
        long long pos = -1;
        if (info >> key >> pos && key == "pos:")
            position = pos;
    }
    ::closedir(d);
    return position;
}

TEST(WriteFile, AKilledWriterLeavesTheOldFileOrTheNewOneWholeAndNoTemporaryFile)
{
    TempDir dir;
    const std::string path = dir.file("program.txt");
    const std::string oldBytes(1000, 'o');
    // 8 << 20 is 8388608 bytes, large enough to give the parent a chance to see the write in
    // progress. Old and new content differ in both letter and length, so a mixture or a cut-off
    // file equals neither.
    const std::string newBytes(std::size_t(8) << 20, 'n');
    const bool unnamed = unnamedFilesWork(dir.path());
    // The fixed seed repeats the chosen positions from run to run. The real moment of each kill
    // still depends on scheduling.
    std::mt19937 random(12345);
    int killedMidway = 0;
    for (int round = 0; round < 12; ++round) {
        std::string error;
        // The round before may have ended with the new content, so each round puts the old content
        // back first.
        ASSERT_TRUE(replaceFile(path, oldBytes, error)) << error;
        // Killed at a random point of the first half of the write.
        const long long killAt = std::uniform_int_distribution<long long>(0, (long long)(newBytes.size() / 2))(random);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so the destructor of dir does not run in it and cannot
        // remove the folder the parent still uses.
        if (child == 0) {
            std::string e;
            ::_exit(replaceFile(path, newBytes, e) ? 0 : 1);
        }
        bool killed = false;
        for (int polls = 0; polls < 20000000; ++polls) {
            if (childWritePosition(child, dir.path()) >= killAt) {
                ::kill(child, SIGKILL);
                killed = true;
                break;
            }
            // A child that finishes by itself is reaped here. That is why the waitpid after the
            // loop runs only when a kill was sent: there would be no child left to wait for.
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child)
                break;
        }
        if (killed) {
            int status = 0;
            // A child may have finished between the position check and the signal. Its wait status
            // tells a real kill from a normal exit, and only the former is counted.
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            if (WIFSIGNALED(status))
                ++killedMidway;
        }
        const std::string now = readBytes(path);
        EXPECT_TRUE(now == oldBytes || now == newBytes) << "round " << round << ": " << now.size() << " bytes";
        // A named temporary file can outlive a killed writer, so the count of entries is checked
        // only where unnamed files work.
        if (unnamed) {
            EXPECT_EQ(dir.entries(), 1u) << "round " << round << ": a temporary file was left";
        }
    }
    // Without this check the test would also pass if every child finished before its signal, and
    // would then show nothing about interrupted writes.
    EXPECT_GT(killedMidway, 0) << "no kill landed during a write";
    if (!unnamed)
        GTEST_SKIP() << "no unnamed temporary files (O_TMPFILE) in " << dir.path() << ": only wholeness checked";
}

TEST(ReadFile, RefusesWhatIsNoRegularFileWithoutBlocking)
{
    TempDir dir;
    HangGuard guard;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A socket cannot even be opened (the system says ENXIO): the reason is
    // still what the file is.
    const std::string socketPath = dir.file("sock");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::symlink("sock", dir.file("to-sock").c_str()), 0);
    // /dev/zero never reaches an end of file and the FIFO has no writer, so both readers have to
    // judge the type before they read. The link must report the socket it leads to.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {fifo, "это именованный канал (FIFO), а не обычный файл"},
        {"/dev/zero", "это символьное устройство, а не обычный файл"},
        {dir.path(), "это каталог, а не обычный файл"},
        {dir.file("missing"), "Нет такого файла или каталога"},
        {socketPath, "это сокет, а не обычный файл"},
        {dir.file("to-sock"), "это сокет, а не обычный файл"},
        {dir.file("missing/inner.txt"), "Нет такого файла или каталога"},
        {fifo + "/inner.txt", "Это не каталог"},
    };
    for (const auto& c : cases) {
        // The buffer starts with known text to show that a failed read leaves the caller's bytes
        // alone, in both functions.
        std::string bytes = "kept";
        std::string error;
        EXPECT_FALSE(readWholeFile(c.path, bytes, error)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
        EXPECT_EQ(readFileUpTo(c.path, 100, bytes, error), ReadStatus::Failed) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
        EXPECT_EQ(bytes, "kept") << c.path;
    }
    ::close(s);
}

TEST(ReadFile, ReadsAtMostTheLimit)
{
    TempDir dir;
    // The file has 101 bytes, and its last one differs from the rest.
    const std::string path = dir.write("f", std::string(100, 'a') + "b");
    std::string bytes;
    std::string error;
    // For readWholeFile the limit cuts the content and the call still succeeds: 59 of 101 bytes
    // arrive.
    ASSERT_TRUE(readWholeFile(path, bytes, error, 59)) << error;
    EXPECT_EQ(bytes, std::string(59, 'a'));
    ASSERT_TRUE(readWholeFile(path, bytes, error)) << error;
    EXPECT_EQ(bytes.size(), 101u);

    EXPECT_EQ(readFileUpTo(path, 101, bytes, error), ReadStatus::Read);
    EXPECT_EQ(bytes.size(), 101u);
    // For readFileUpTo the limit is a condition: 101 bytes pass a limit of 101 and fail one of
    // 100. TooLarge empties the buffer, unlike Failed, which keeps its content.
    EXPECT_EQ(readFileUpTo(path, 100, bytes, error), ReadStatus::TooLarge);
    EXPECT_TRUE(bytes.empty());
}

TEST(ReadContourPath, RefusesAFileAboveItsByteLimitAndNamesTheLimit)
{
    TempDir dir;
    // Each line has 8 characters and CR LF, so the text has 20 bytes. A limit of 20 is still
    // accepted, while 19 refuses the file and appears in the message.
    const std::string text = "X1 Y2 Z3\r\nX4 Y5 Z6\r\n";
    const std::string path = dir.write("c.txt", text);
    ContourReadOptions options;
    options.emptyLinesPrefix = "E ";
    options.maxBytes = text.size();
    TextLines lines;
    Contour contour;
    ScriptedDialogs dialogs;
    EXPECT_EQ(readContourPath(dialogs, path, options, lines, contour), ReadOutcome::Read);
    EXPECT_EQ(contour.count, 2);

    options.maxBytes = text.size() - 1;
    // A second dialogs object is used, so that it holds the messages of the refused call alone.
    ScriptedDialogs refused;
    EXPECT_EQ(readContourPath(refused, path, options, lines, contour), ReadOutcome::Refused);
    const std::vector<ShownMessage> expected{
        {"Файл больше 19 байт, программа не может его обработать: " + path, MessageStyle::Error, "Ошибка чтения файла"}};
    EXPECT_EQ(refused.shown, expected);
    // The contour still holds the 2 points of the first read: a refused file must not clear or
    // partly overwrite what the caller had.
    EXPECT_EQ(contour.count, 2) << "nothing changed";

    // The default is the viewer's 4 GiB.
    EXPECT_EQ(ContourReadOptions{}.maxBytes, std::uint64_t(4) << 30);
}

TEST(ReadContourPath, FifoAndDeviceAreRefusedWithTheirPath)
{
    TempDir dir;
    HangGuard guard;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both paths are read with default options, whose large byte limit would not stop a read of
    // /dev/zero soon. The refusal has to come from the file's type.
    for (const auto& [path, reason] : {std::pair<std::string, std::string>{fifo, "это именованный канал (FIFO), а не обычный файл"},
                                       {"/dev/zero", "это символьное устройство, а не обычный файл"}}) {
        TextLines lines;
        Contour contour;
        ScriptedDialogs dialogs;
        EXPECT_EQ(readContourPath(dialogs, path, ContourReadOptions{}, lines, contour), ReadOutcome::Refused);
        const std::vector<ShownMessage> expected{
            {"Не удалось прочитать файл " + path + ": " + reason, MessageStyle::Error, "Ошибка чтения файла"}};
        EXPECT_EQ(dialogs.shown, expected);
    }
}

} // namespace
