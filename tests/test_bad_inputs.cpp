// Bad inputs and outputs through both command lines, run as the real
// programs: exit status, the message, and that every file that was there
// is still there unchanged (apart from what the run was meant to write).

#include "ordinaryuser.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the two programs as child processes against deliberately awkward files and checks how each
// run ends. A table of cases drives one parameterized test: the fixture fills a fresh folder with
// the files the cases name, the test takes a snapshot of that folder, runs the program there, and
// then compares exit status, both output streams and a second snapshot. The text "{d}" in a case
// becomes the folder's path just before use, since the folder does not exist yet when the table is
// written. Cases that need root, a tmpfs or another user are skipped where the machine cannot
// provide them.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The three paths are macros set by the build. The child changes its folder before execve, which
// searches no PATH, so a relative program path would be looked up inside the test's folder.
const std::string kKorvel = KORVEL_PATH;
const std::string kSkettan = SKETTAN_PATH;
const std::string kExamples = EXAMPLES_DIR;

// What is left of a finished run. The two streams are kept apart because the cases check each of
// them on its own.
struct RunResult {
    // The value -1 equals no status in the table, so a program ended by a signal fails its case.
    int status = -1; ///< exit status; -1 when killed
    std::string out, err;
    bool timedOut = false;
};

/// Runs exe with args in folder cwd, without DISPLAY, WAYLAND_DISPLAY and
/// QT_QPA_PLATFORM and in the C locale (LC_ALL=C, where the system's own
/// texts are English), with the variables of extraEnv on top; kills it after
/// the timeout rather than hang.
RunResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                     rlim_t fileSizeLimit, bool asOrdinaryUser = false, const std::vector<std::string>& extraEnv = {})
{
    // One pipe for each stream; element 0 is the reading end kept by the parent, element 1 the
    // writing end for the child.
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    // Everything execve needs is built before the fork, so that the child has no memory to
    // allocate between fork and execve.
    std::vector<std::string> env;
    // Copies the parent's variables except those that would give the program a display, choose a
    // Qt platform or change the language. A case that wants DISPLAY passes it in extraEnv, and
    // thanks to this filter its value is the only one.
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") && !v.starts_with("QT_QPA_PLATFORM=")
            && !v.starts_with("LC_") && !v.starts_with("LANG=") && !v.starts_with("LANGUAGE="))
            env.push_back(v);
    }
    // LC_ALL overrides the other locale variables, so the texts do not depend on the machine's
    // language.
    env.push_back("LC_ALL=C");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // The pointers refer to the strings of exe and args, which outlive the call. The casts only
    // satisfy the signature of execve, which does not modify the strings.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Filled only once env is complete: a later push_back could move the strings and leave these
    // pointers dangling.
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    // Both arrays must end in a null pointer, which is how execve finds their length.
    envp.push_back(nullptr);

    // From here two processes run the same code: the child gets 0 and never leaves the block
    // below, the parent gets the child's id.
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        // Root is given up before chdir and execve, so both already happen with the ordinary
        // user's rights. Each failure has its own status: 125 for the change of user, 126 for the
        // folder, 127 for execve. They leave through _exit, so the child does not run the test
        // program's exit handlers.
        if (asOrdinaryUser && !becomeOrdinaryUser())
            ::_exit(125);
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        // RLIM_INFINITY, the default of a case, stands for no limit to set.
        if (fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Writing past the limit raises SIGXFSZ, which would kill the program. An ignored
            // signal stays ignored across execve, so the write fails with EFBIG instead and the
            // program has to report it.
            std::signal(SIGXFSZ, SIG_IGN);
        }
        ::execve(exe.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    RunResult r;
    // One deadline for the whole run, not for each wait, so a program that keeps printing cannot
    // extend it. The steady clock is not moved by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Both pipes are watched together. Reading them one after the other could hang: a child
    // blocked on a full error pipe would never close its standard output.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    // Pipes that have not reached their end. The end shows only when every writing end is closed,
    // which is why the parent has closed its own copies above.
    int open = 2;
    while (open > 0) {
        // The time left shrinks with each round, so the next poll waits at most until the
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // The program is killed and the loop left; waitpid below then collects it, and the
            // test reports the hang with whatever was printed so far.
            r.timedOut = true;
            ::kill(child, SIGKILL);
            break;
        }
        if (::poll(fds, 2, int(left.count())) < 0 && errno != EINTR)
            break;
        // One poll may report both pipes, so each round looks at both.
        for (int k = 0; k < 2; ++k) {
            // POLLHUP counts as well: a writer that closed without leaving data gives no POLLIN,
            // and only a read shows the end of the pipe.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[65536];
            // A single read per round does not block on a reported pipe. Output beyond 65536 bytes
            // stays in the pipe and is reported by the next poll.
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[k]->append(buf, std::size_t(n));
            } else {
                ::close(fds[k].fd);
                // poll passes over negative descriptors, so a finished pipe is neither reported
                // again nor closed twice.
                fds[k].fd = -1;
                --open;
            }
        }
    }
    // Closes what is still open after the loop was left early; after a normal end both entries are
    // -1.
    for (const pollfd& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    int status = 0;
    ::waitpid(child, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so a signal gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

/// What a folder holds: every entry with its type, mode and content (or
/// link target).
std::map<std::string, std::string> snapshot(const std::string& root)
{
    // Keyed by the path below root with its leading slash, for example "/sub/target.txt". The
    // paths in BadInputCase::written have to be spelled the same way.
    std::map<std::string, std::string> entries;
    // Links to folders are not followed, so "sublink" is recorded as a link and the content of
    // "sub" appears only once.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        const std::string path = e.path().string();
        // lstat describes a link itself, where stat would describe its target. A link replaced by
        // a regular file therefore shows up as a change.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        // st_mode holds the file type and the permission bits, so a change of either counts. A
        // regular file of mode 0644 holding "abc" gives "33188:abc". Folders, sockets and FIFOs
        // are recorded by mode alone; opening a FIFO here would block.
        std::string what = std::to_string(st.st_mode) + ":";
        if (S_ISREG(st.st_mode))
            what += readBytes(path);
        else if (S_ISLNK(st.st_mode))
            what += fs::read_symlink(e.path()).string();
        entries[path.substr(root.size())] = what;
    }
    return entries;
}

// Replaces each occurrence of from, which must not be empty. With "{d}" as from and "/t" as to,
// "{d}/a {d}/b" becomes "/t/a {d}/b", the search goes on at index 2, and the result is "/t/a
// /t/b".
std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so an inserted text that itself contains from
    // is not replaced again.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// One run and what it must leave behind. The table fills the fields by position, so their order is
// part of every row: a new field belongs at the end with a default, or the rows shift.
struct BadInputCase {
    const char* name;
    const char* program; // "korvel" or "skettan"
    std::vector<std::string> args; // "{d}" stands for the test's folder
    // In the table, 2 goes with command lines that are refused as such, and 3 with a program that
    // was written although errors were reported on the way.
    int status;
    // Compared as a whole line, without its line break; other lines may stand around it unless
    // onlyLine is set.
    std::string line;   // a line of standard error, "{d}" as above; empty: standard error is empty
    // Spelled as the keys of snapshot, with a leading slash. Any other new or changed entry fails
    // the case, so an empty set means the run must leave the folder as it was.
    std::set<std::string> written = {}; // files of the folder the run is meant to write
    // An empty prefix matches any output, so standard output is then not checked.
    std::string outPrefix = {};         // the start of standard output
    bool fullDisk = false;              // needs the full file system at {d}/full
    // In bytes, for each file the program writes.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    /// Who runs it: anyone, an ordinary user (root gives itself up for
    /// "nobody"), or root alone (skipped otherwise).
    enum class User { Any, Ordinary, Root } user = User::Any;
    std::vector<std::string> env = {};  // variables set for the run ("DISPLAY=:1")
    bool onlyLine = false;              // standard error is that line and nothing else
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInputCase. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const BadInputCase& c, std::ostream* os)
{
    *os << c.name;
}

// The message parts below are joined around a path in the table, so their spaces and colons at the
// ends matter: kWriteFailed + "{d}/fifo" + ": " + kFifoReason makes one full line of standard
// error.
const std::string kFifoReason = "это именованный канал (FIFO), а не обычный файл";
const std::string kDeviceReason = "это символьное устройство, а не обычный файл";
const std::string kReadFailed = "Ошибка чтения файла: Не удалось прочитать файл ";
const std::string kWriteFailed = "Ошибка записи файла: Не удалось записать файл ";
const std::string kPngFailed = "Ошибка записи файла: Не удалось записать рисунок в файл ";
const std::string kSameInput = ": это тот же файл, что и входной файл ";
const std::string kSameExport = ": это тот же файл, что и файл преобразованного контура (--export) ";

// Gives each case its own folder, since GoogleTest makes a new fixture object for every parameter.
// The files are the same for all cases, whether a case uses them or not, so the snapshot also
// catches damage to files that the command line never named.
class BadInput : public ::testing::TestWithParam<BadInputCase> {
protected:
    void SetUp() override
    {
        const std::string d = dir.path();
        dir.write("outer.txt", readBytes(kExamples + "/outer.txt"));
        dir.write("inner.txt", readBytes(kExamples + "/inner.txt"));
        // Two identical points: a contour that can be read but leads to errors in the calculation,
        // for the case that ends with status 3.
        dir.write("two.txt", "X0 Y0 Z0\r\nX0 Y0 Z0\r\n");
        // Not a real picture. The bytes only have to be the same after a refused or failed write.
        dir.write("old.png", "an old picture");
        // It has no writer, so a program that simply opened it for reading would wait until the
        // deadline.
        ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0600), 0);
        // A relative target is resolved from the folder of the link, so the links work wherever
        // the temporary folder lies.
        ASSERT_EQ(::symlink("outer.txt", (d + "/outer-link.txt").c_str()), 0);
        ASSERT_EQ(::symlink("fifo", (d + "/fifo-link").c_str()), 0);
        // A second name of the same file with no link to resolve: comparing paths cannot tell that
        // the two are one.
        ASSERT_EQ(::link((d + "/inner.txt").c_str(), (d + "/inner-hard.txt").c_str()), 0);
        // A socket stays in the folder after its descriptor is closed.
        const std::string socketPath = d + "/sock";
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path is a short fixed array, and the strict comparison leaves room for the
        // terminating zero that strcpy adds. A very long temporary path fails here and not in the
        // copy.
        ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
        std::strcpy(addr.sun_path, socketPath.c_str());
        // bind is what creates the socket's entry in the folder.
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(s);
        ASSERT_EQ(::mkdir((d + "/sub").c_str(), 0755), 0);
        dir.write("sub/target.txt", "an old program\r\n");
        dir.write("sub/target.png", "an old picture");
        ASSERT_EQ(::symlink("sub/target.txt", (d + "/program-link").c_str()), 0);
        ASSERT_EQ(::symlink("sub/target.png", (d + "/png-link").c_str()), 0);
        // Lets two different spellings, "sublink/new.txt" and "sub/../sub/new.txt", name one file
        // that does not exist yet.
        ASSERT_EQ(::symlink("sub", (d + "/sublink").c_str()), 0);
        // The target made.txt must not be created by the fixture: the case is about a link whose
        // target is still to be made.
        ASSERT_EQ(::symlink("made.txt", (d + "/dangling").c_str()), 0);
        // Files without write permission, and parameter files of a wrong size.
        for (const char* name : {"readonly.txt", "readonly.png"}) {
            // Written first and protected afterwards, because without root a file of mode 0444
            // could not be opened for writing here either.
            dir.write(name, "an old file, kept from writing");
            ASSERT_EQ(::chmod(dir.file(name).c_str(), 0444), 0);
        }
        ASSERT_EQ(::symlink("readonly.txt", (d + "/readonly-link").c_str()), 0);
        // A file nobody but root may read, and a folder nobody but root may write into.
        dir.write("unreadable.txt", readBytes(kExamples + "/outer.txt"));
        // Mode 0 shuts out the owner too, so the file is unreadable both for the user running the
        // tests and for uid 65534 under root.
        ASSERT_EQ(::chmod(dir.file("unreadable.txt").c_str(), 0), 0);
        ASSERT_EQ(::mkdir((d + "/closed").c_str(), 0555), 0);
        // One byte more than the 58 that the expected message asks for.
        dir.write("long.kzx", std::string(59, '\0'));
        // A contour file under the name of a parameter file. The table works out the size in its
        // expected message from the same example file.
        dir.write("program.kzx", readBytes(kExamples + "/inner.txt"));
        // A skip in SetUp keeps the test body from running, while TearDown is still called.
        if (GetParam().user == BadInputCase::User::Root && ::geteuid() != 0)
            GTEST_SKIP() << "root's case; running as uid " << ::geteuid();
        // The ordinary user may write into the folder, as into his own.
        if (GetParam().user == BadInputCase::User::Ordinary) {
            // mkdtemp makes the folder with mode 0700, so under root uid 65534 could not even
            // enter it.
            ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
        }
        // Stays last: the skips inside mountFullDisk return only from that function, so any later
        // step of SetUp would still run.
        if (GetParam().fullDisk)
            mountFullDisk();
    }

    void TearDown() override
    {
        // Has to happen before dir is destroyed, because a mount point cannot be removed.
        // MNT_DETACH takes the file system out of the tree at once, even if something still holds
        // it open.
        if (mounted)
            ::umount2(dir.file("full").c_str(), MNT_DETACH);
    }

    /// A 64 KiB file system at {d}/full holding an old program and an old
    /// picture, filled to the last byte.
    void mountFullDisk()
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a full disk needs a tmpfs mounted as root; running as uid " << ::geteuid();
        const std::string full = dir.file("full");
        ASSERT_EQ(::mkdir(full.c_str(), 0755), 0);
        // Even root may lack the right to mount, for instance in a container, so a failure skips
        // the case.
        if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        // Set right after the mount, so that TearDown also unmounts when one of the steps below
        // fails.
        mounted = true;
        // The old files go in before the filler, while there is still room for them.
        dir.write("full/old.txt", "an old program\r\n");
        dir.write("full/old.png", "an old picture");
        const int fd = ::open((full + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Whole blocks fill the space quickly until a write fails. With 4 KiB pages the file
        // system holds 16 of them, shared with the two old files.
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const char one = 'f';
        // Single bytes then use up whatever was too small for a block, so that not one more byte
        // fits.
        while (::write(fd, &one, 1) > 0) {
        }
        ::close(fd);
    }

    // Created before SetUp and removed after TearDown, together with the fixture object.
    TempDir dir;
    bool mounted = false;
};

// Carries out one case. Failed checks of status and messages do not end the test, so the
// comparison of the folder still runs and one failure report shows both.
TEST_P(BadInput, EndsWithItsStatusAndMessageAndChangesNoFile)
{
    const BadInputCase& c = GetParam();
    const std::string d = dir.path();
    // Taken after SetUp has finished, so its files and permission changes count as the starting
    // state.
    const auto before = snapshot(d);
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(replaceAll(a, "{d}", d));

    // The comparison with a std::string compares the text and not two pointers. The test's folder
    // is the working folder, which is what gives meaning to relative paths such as "./new.txt" in
    // the cases.
    const RunResult r = runProgram(c.program == std::string("korvel") ? kKorvel : kSkettan, args, d, c.fileSizeLimit,
                                   c.user == BadInputCase::User::Ordinary, c.env);

    // Ends the test here, since a killed program's status and files would say nothing about the
    // case.
    ASSERT_FALSE(r.timedOut) << "the program hung; standard error: " << r.err;
    // These statuses come from the child before the program started: the user could not be
    // changed, or the program's file could not be run by that user, as when it lies in a private
    // home folder. Status 126 is not excused, because the folder was opened to all in SetUp.
    if (c.user == BadInputCase::User::Ordinary && (r.status == 125 || r.status == 127))
        GTEST_SKIP() << "cannot run the program as uid " << kOrdinaryId << " (status " << r.status
                     << "; is its folder open to all?)";
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.line.empty()) {
        EXPECT_EQ(r.err, "");
    } else {
        const std::string line = replaceAll(c.line, "{d}", d);
        // The added line break in front lets the first line match like any other. With "a\nb\n" as
        // standard error, "a" and "b" are both found, but a mere part of a line is not, nor is a
        // last line without its line break.
        EXPECT_NE(("\n" + r.err).find("\n" + line + "\n"), std::string::npos) << "standard error:\n" << r.err;
        if (c.onlyLine) {
            EXPECT_EQ(r.err, line + "\n");
        }
    }
    // rfind with position 0 tries only the very start, so 0 means that the output begins with the
    // prefix. An empty prefix always gives 0.
    EXPECT_EQ(r.out.rfind(replaceAll(c.outPrefix, "{d}", d), 0), 0u) << r.out.substr(0, 200);

    auto after = snapshot(d);
    for (const auto& [path, content] : before) {
        // Files the run is meant to write may change. For an output given through a link this is
        // the target's path, so the link itself must stay as it was.
        if (c.written.count(path))
            continue;
        const auto now = after.find(path);
        // Must be an ASSERT, because the next check dereferences the iterator.
        ASSERT_NE(now, after.end()) << path << " is gone";
        // EXPECT_TRUE on the comparison reports just the path; EXPECT_EQ would print both
        // contents, pictures included.
        EXPECT_TRUE(now->second == content) << path << " changed";
    }
    // Catches leftovers too, such as a temporary file or an output begun before the run was
    // refused.
    for (const auto& [path, content] : after)
        EXPECT_TRUE(before.count(path) || c.written.count(path)) << "new file " << path;
    // Checks that the file exists, not what it holds.
    for (const std::string& path : c.written)
        EXPECT_TRUE(after.count(path)) << path << " not written";
}

// The two programs end this message differently, each pointing to its own way of working without a
// window.
const std::string kDisplayKorvel = "korvel: окну нужен графический дисплей, а подключиться к нему не удалось; работа "
                                   "без окна описана в korvel --help";
const std::string kDisplaySkettan = "skettan: окну нужен графический дисплей, а подключиться к нему не удалось; "
                                    "рисунок без окна (--png) описан в skettan --help";

// Just the two inputs, both readable, so that a case built on them fails only because of what it
// adds.
const std::vector<std::string> kRun = {"--outer", "{d}/outer.txt", "--inner", "{d}/inner.txt"};

// The command line of korvel with good inputs followed by more. It works on a copy, so kRun stays
// the same for the next row.
std::vector<std::string> korvelRun(std::vector<std::string> more)
{
    std::vector<std::string> args = kRun;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Each row is one test, named by its first field through the function at the end; GoogleTest needs
// these names to be unique and made of letters, digits and underscores. Many refused rows name
// {d}/new.txt as the output without listing it as written, which also proves that the refusal came
// before the file was made. The row with 400 nines passes a number beyond the largest double,
// about 1.8e308, and must still end in the ordinary message about the upper bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        // Inputs that are no regular files: refused at once, never waited for.
        BadInputCase{"KorvelOuterFifo", "korvel",
                     {"--outer", "{d}/fifo", "--inner", "{d}/inner.txt", "--program", "{d}/new.txt"}, 1,
                     kReadFailed + "{d}/fifo: " + kFifoReason},
        BadInputCase{"KorvelInnerDevZero", "korvel",
                     {"--outer", "{d}/outer.txt", "--inner", "/dev/zero", "--program", "{d}/new.txt"}, 1,
                     kReadFailed + "/dev/zero: " + kDeviceReason},
        BadInputCase{"KorvelOuterDevZero", "korvel",
                     {"--outer", "/dev/zero", "--inner", "{d}/inner.txt", "--program", "{d}/new.txt"}, 1,
                     kReadFailed + "/dev/zero: " + kDeviceReason},
        BadInputCase{"KorvelParamsFifo", "korvel", korvelRun({"--program", "{d}/new.txt", "--params", "{d}/fifo"}), 1,
                     "Korvel: Не удалось прочитать файл параметров {d}/fifo: " + kFifoReason},
        BadInputCase{"KorvelParamsDevZero", "korvel",
                     korvelRun({"--program", "{d}/new.txt", "--params", "/dev/zero"}), 1,
                     "Korvel: Не удалось прочитать файл параметров /dev/zero: " + kDeviceReason},
        BadInputCase{"SkettanInputFifo", "skettan", {"--png", "{d}/new.png", "{d}/outer.txt", "{d}/fifo-link"}, 1,
                     kReadFailed + "{d}/fifo-link: " + kFifoReason},
        BadInputCase{"SkettanInputDevZero", "skettan", {"--png", "{d}/new.png", "/dev/zero"}, 1,
                     kReadFailed + "/dev/zero: " + kDeviceReason},
        BadInputCase{"SkettanInfoInputFifo", "skettan", {"--info", "{d}/outer.txt", "{d}/fifo-link"}, 1,
                     kReadFailed + "{d}/fifo-link: " + kFifoReason},
        BadInputCase{"SkettanInfoJsonInputDevZero", "skettan", {"--info", "--json", "/dev/zero"}, 1,
                     kReadFailed + "/dev/zero: " + kDeviceReason},
        BadInputCase{"SkettanInfoPrintsAndWritesNothing", "skettan", {"--info", "--rapid", "3000", "{d}/outer.txt"}, 0,
                     "Информация для пользователя.: В первом файле было убрано 1 пустых строчек.", {},
                     "Файл №1: {d}/outer.txt\nСтрок (непустых): "},
        BadInputCase{"SkettanInputSocket", "skettan", {"--png", "{d}/new.png", "{d}/sock"}, 1,
                     kReadFailed + "{d}/sock: это сокет, а не обычный файл"},
        BadInputCase{"KorvelOuterSocket", "korvel",
                     {"--outer", "{d}/sock", "--inner", "{d}/inner.txt", "--program", "{d}/new.txt"}, 1,
                     kReadFailed + "{d}/sock: это сокет, а не обычный файл"},
        // The system's reasons, in Russian under the C locale too.
        BadInputCase{"KorvelOuterMissing", "korvel",
                     {"--outer", "{d}/missing.txt", "--inner", "{d}/inner.txt", "--program", "{d}/new.txt"}, 1,
                     kReadFailed + "{d}/missing.txt: Нет такого файла или каталога"},
        BadInputCase{"KorvelInnerInAFile", "korvel",
                     {"--outer", "{d}/outer.txt", "--inner", "{d}/two.txt/inner.txt", "--program", "{d}/new.txt"},
                     1, kReadFailed + "{d}/two.txt/inner.txt: Это не каталог"},
        BadInputCase{"SkettanInputMissing", "skettan", {"--png", "{d}/new.png", "{d}/missing.txt"}, 1,
                     kReadFailed + "{d}/missing.txt: Нет такого файла или каталога"},
        BadInputCase{"SkettanInputFolder", "skettan", {"--png", "{d}/new.png", "{d}/sub"}, 1,
                     kReadFailed + "{d}/sub: это каталог, а не обычный файл"},
        BadInputCase{"KorvelProgramIsAFolder", "korvel", korvelRun({"--program", "{d}/sub"}), 1,
                     kWriteFailed + "{d}/sub: это каталог, а не обычный файл"},
        BadInputCase{"KorvelExportIsAFolder", "korvel",
                     korvelRun({"--export", "{d}/sub", "--program", "{d}/new.txt"}), 1,
                     kWriteFailed + "{d}/sub: это каталог, а не обычный файл"},
        BadInputCase{"KorvelProgramInAMissingFolder", "korvel", korvelRun({"--program", "{d}/missing/new.txt"}), 1,
                     kWriteFailed + "{d}/missing/new.txt: Нет такого файла или каталога"},
        BadInputCase{"SkettanPngIsAFolder", "skettan", {"--png", "{d}/sub", "{d}/outer.txt"}, 1,
                     kPngFailed + "{d}/sub: это каталог, а не обычный файл"},
        // Outputs that are no regular files.
        BadInputCase{"KorvelProgramFifo", "korvel", korvelRun({"--program", "{d}/fifo"}), 1,
                     kWriteFailed + "{d}/fifo: " + kFifoReason},
        BadInputCase{"KorvelExportLinkToFifo", "korvel",
                     korvelRun({"--export", "{d}/fifo-link", "--program", "{d}/new.txt"}), 1,
                     kWriteFailed + "{d}/fifo-link: " + kFifoReason},
        BadInputCase{"SkettanPngFifo", "skettan", {"--png", "{d}/fifo", "{d}/outer.txt"}, 1,
                     kPngFailed + "{d}/fifo: " + kFifoReason},
        // Outputs that are inputs of the same run.
        BadInputCase{"KorvelProgramIsTheInnerSpelledOtherwise", "korvel", korvelRun({"--program", "{d}/./inner.txt"}),
                     1, kWriteFailed + "{d}/./inner.txt" + kSameInput + "{d}/inner.txt"},
        BadInputCase{"KorvelProgramIsAHardLinkOfTheInner", "korvel", korvelRun({"--program", "{d}/inner-hard.txt"}),
                     1, kWriteFailed + "{d}/inner-hard.txt" + kSameInput + "{d}/inner.txt"},
        BadInputCase{"KorvelExportIsTheOuterThroughALink", "korvel",
                     korvelRun({"--export", "{d}/outer-link.txt", "--program", "{d}/new.txt"}), 1,
                     kWriteFailed + "{d}/outer-link.txt" + kSameInput + "{d}/outer.txt"},
        BadInputCase{"SkettanPngIsItsInput", "skettan", {"--png", "{d}/outer.txt", "{d}/outer.txt"}, 1,
                     kPngFailed + "{d}/outer.txt" + kSameInput + "{d}/outer.txt"},
        BadInputCase{"SkettanPngIsTheSecondInputThroughALink", "skettan",
                     {"--png", "{d}/outer-link.txt", "{d}/inner.txt", "{d}/outer.txt"}, 1,
                     kPngFailed + "{d}/outer-link.txt" + kSameInput + "{d}/outer.txt"},
        // Outputs that cannot be written: the old file stays whole.
        BadInputCase{"KorvelProgramOnAFullDisk", "korvel", korvelRun({"--program", "{d}/full/old.txt"}), 1,
                     kWriteFailed + "{d}/full/old.txt: На устройстве не осталось свободного места", {}, "", true},
        BadInputCase{"SkettanPngOnAFullDisk", "skettan", {"--png", "{d}/full/old.png", "{d}/outer.txt"}, 1,
                     kPngFailed + "{d}/full/old.png: На устройстве не осталось свободного места", {}, "", true},
        BadInputCase{"SkettanPngAboveTheFileSizeLimit", "skettan", {"--png", "{d}/old.png", "{d}/outer.txt"}, 1,
                     kPngFailed + "{d}/old.png: Файл слишком велик", {}, "", false, 1000},
        BadInputCase{"SkettanPngInAMissingFolder", "skettan", {"--png", "{d}/missing/new.png", "{d}/outer.txt"}, 1,
                     kPngFailed + "{d}/missing/new.png: Нет такого файла или каталога"},
        // Links are written through: the target is replaced, the link stays.
        BadInputCase{"KorvelProgramThroughALink", "korvel", korvelRun({"--program", "{d}/program-link"}), 0,
                     "Информация для пользователя.: Количество экстремумов во внутреннем контуре - 1. Кол-во пар "
                     "точек с одинаковой координатой по X - 0.",
                     {"/sub/target.txt"}, "Программа обработки записана в файл {d}/program-link"},
        BadInputCase{"SkettanPngThroughALink", "skettan", {"--png", "{d}/png-link", "{d}/outer.txt"}, 0,
                     "Информация для пользователя.: В первом файле было убрано 1 пустых строчек.",
                     {"/sub/target.png"}},
        // The program and the export naming one new file: refused before anything is written.
        BadInputCase{"KorvelExportAndProgramOneNewFileWithADot", "korvel",
                     korvelRun({"--export", "./new.txt", "--program", "new.txt"}), 1,
                     kWriteFailed + "new.txt" + kSameExport + "./new.txt"},
        BadInputCase{"KorvelExportAndProgramOneNewFileAbsoluteAndRelative", "korvel",
                     korvelRun({"--export", "{d}/new.txt", "--program", "new.txt"}), 1,
                     kWriteFailed + "new.txt" + kSameExport + "{d}/new.txt"},
        BadInputCase{"KorvelExportADanglingLinkProgramItsTarget", "korvel",
                     korvelRun({"--export", "dangling", "--program", "{d}/made.txt"}), 1,
                     kWriteFailed + "{d}/made.txt" + kSameExport + "dangling"},
        BadInputCase{"KorvelExportAndProgramOneNewFileThroughAFolderLink", "korvel",
                     korvelRun({"--export", "sublink/new.txt", "--program", "sub/../sub/new.txt"}), 1,
                     kWriteFailed + "sub/../sub/new.txt" + kSameExport + "sublink/new.txt"},
        BadInputCase{"KorvelExportAndProgramTwoNewFiles", "korvel",
                     korvelRun({"--export", "./export.txt", "--program", "sub/new.txt"}), 0,
                     "Информация для пользователя.: Количество экстремумов во внутреннем контуре - 1. Кол-во пар "
                     "точек с одинаковой координатой по X - 0.",
                     {"/export.txt", "/sub/new.txt"}, "Программа обработки записана в файл sub/new.txt"},
        // A parameter file of any other size than 58 bytes.
        BadInputCase{"KorvelParamsOneByteLonger", "korvel",
                     korvelRun({"--program", "{d}/new.txt", "--params", "{d}/long.kzx"}), 1,
                     "Korvel: Файл параметров {d}/long.kzx повреждён: в нём 59 байт вместо 58. Параметры остались по "
                     "умолчанию."},
        BadInputCase{"KorvelParamsAContourFile", "korvel",
                     korvelRun({"--program", "{d}/new.txt", "--params", "program.kzx"}), 1,
                     "Korvel: Файл параметров program.kzx повреждён: в нём "
                         + std::to_string(readBytes(kExamples + "/inner.txt").size())
                         + " байт вместо 58. Параметры остались по умолчанию."},
        // Files without write permission: refused for an ordinary user, replaced by root.
        BadInputCase{"KorvelProgramReadOnlyForAnOrdinaryUser", "korvel", korvelRun({"--program", "{d}/readonly.txt"}),
                     1, kWriteFailed + "{d}/readonly.txt: файл защищён от записи", {}, "", false, RLIM_INFINITY,
                     BadInputCase::User::Ordinary},
        BadInputCase{"KorvelExportReadOnlyThroughALinkForAnOrdinaryUser", "korvel",
                     korvelRun({"--export", "readonly-link", "--program", "{d}/new.txt"}), 1,
                     kWriteFailed + "readonly-link: файл защищён от записи", {}, "", false, RLIM_INFINITY,
                     BadInputCase::User::Ordinary},
        // The system's reasons for an ordinary user, in Russian.
        BadInputCase{"KorvelOuterUnreadableForAnOrdinaryUser", "korvel",
                     {"--outer", "{d}/unreadable.txt", "--inner", "{d}/inner.txt", "--program", "{d}/new.txt"}, 1,
                     kReadFailed + "{d}/unreadable.txt: Отказано в доступе", {}, "", false, RLIM_INFINITY,
                     BadInputCase::User::Ordinary},
        BadInputCase{"KorvelProgramInAClosedFolderForAnOrdinaryUser", "korvel",
                     korvelRun({"--program", "{d}/closed/new.txt"}), 1,
                     kWriteFailed + "{d}/closed/new.txt: Отказано в доступе", {}, "", false, RLIM_INFINITY,
                     BadInputCase::User::Ordinary},
        BadInputCase{"SkettanInputUnreadableForAnOrdinaryUser", "skettan", {"--png", "{d}/new.png", "{d}/unreadable.txt"},
                     1, kReadFailed + "{d}/unreadable.txt: Отказано в доступе", {}, "", false, RLIM_INFINITY,
                     BadInputCase::User::Ordinary},
        BadInputCase{"KorvelProgramNewFileForAnOrdinaryUser", "korvel", korvelRun({"--program", "{d}/new.txt"}), 0,
                     "Информация для пользователя.: Количество экстремумов во внутреннем контуре - 1. Кол-во пар "
                     "точек с одинаковой координатой по X - 0.", {"/new.txt"}, "Программа обработки записана в файл {d}/new.txt", false, RLIM_INFINITY,
                     BadInputCase::User::Ordinary},
        BadInputCase{"SkettanPngReadOnlyForAnOrdinaryUser", "skettan", {"--png", "{d}/readonly.png", "{d}/outer.txt"},
                     1, kPngFailed + "{d}/readonly.png: файл защищён от записи", {}, "", false, RLIM_INFINITY,
                     BadInputCase::User::Ordinary},
        BadInputCase{"KorvelProgramReadOnlyReplacedByRoot", "korvel", korvelRun({"--program", "{d}/readonly.txt"}), 0,
                     "Информация для пользователя.: Количество экстремумов во внутреннем контуре - 1. Кол-во пар "
                     "точек с одинаковой координатой по X - 0.", {"/readonly.txt"}, "Программа обработки записана в файл {d}/readonly.txt", false,
                     RLIM_INFINITY, BadInputCase::User::Root},
        BadInputCase{"SkettanPngReadOnlyReplacedByRoot", "skettan", {"--png", "{d}/readonly.png", "{d}/outer.txt"}, 0,
                     "Информация для пользователя.: В первом файле было убрано 1 пустых строчек.", {"/readonly.png"}, "", false, RLIM_INFINITY, BadInputCase::User::Root},
        // Exit statuses and option values.
        BadInputCase{"KorvelErrorsOnTheWayGiveStatusThree", "korvel",
                     {"--outer", "{d}/two.txt", "--inner", "{d}/inner.txt", "--program", "{d}/new.txt"}, 3,
                     "Korvel: Программа обработки записана, но при её вычислении были сообщения об ошибках: "
                     "проверьте их.",
                     {"/new.txt"}, "Программа обработки записана в файл {d}/new.txt"},
        BadInputCase{"KorvelProgramToStandardOutput", "korvel", korvelRun({"--program", "-"}), 0,
                     "Korvel: Сформированы массивы  XYZ  из внутреннего контура -  в нём имеется 241 строчек.", {},
                     "N      1 X32.5 Y2.124 Z96.91\r\nN      2 X"},
        BadInputCase{"KorvelValueWithAnExponent", "korvel", korvelRun({"--program", "{d}/new.txt", "--step", "1e5"}),
                     2, "korvel: значение параметра --step не является десятичным числом: 1e5"},
        BadInputCase{"KorvelValueAboveTheUpperBound", "korvel",
                     korvelRun({"--program", "{d}/new.txt", "--depth", std::string(400, '9')}), 1,
                     "Предупреждение пользователю: Величина не может быть больше 214748364,7 мм"},
        // Without a display, and with Qt's own options.
        BadInputCase{"KorvelWindowWithoutADisplay", "korvel", {}, 1, kDisplayKorvel},
        BadInputCase{"SkettanWindowWithoutADisplay", "skettan", {"{d}/outer.txt"}, 1, kDisplaySkettan},
        BadInputCase{"KorvelXcbWithoutADisplay", "korvel", {"-platform", "xcb"}, 1, kDisplayKorvel},
        // A display named but not answering: Qt's own notes on the way to
        // giving up are not shown, only the one line.
        BadInputCase{"KorvelDisplayThatDoesNotAnswer", "korvel", {}, 1, kDisplayKorvel, {}, "", false, RLIM_INFINITY,
                     BadInputCase::User::Any, {"DISPLAY=:9371"}, true},
        BadInputCase{"SkettanDisplayThatDoesNotAnswer", "skettan", {"{d}/outer.txt"}, 1, kDisplaySkettan, {}, "",
                     false, RLIM_INFINITY, BadInputCase::User::Any, {"DISPLAY=:9371"}, true},
        BadInputCase{"SkettanXcbDisplayThatDoesNotAnswer", "skettan", {"-platform", "xcb"}, 1, kDisplaySkettan, {},
                     "", false, RLIM_INFINITY, BadInputCase::User::Any, {"DISPLAY=:9371", "XDG_RUNTIME_DIR=/tmp"}, true},
        BadInputCase{"KorvelOneBareFile", "korvel", {"{d}/outer.txt"}, 2,
                     "korvel: файл {d}/outer.txt не считан: в окне файлы выбираются его кнопками, а работе без окна "
                     "нужны --outer, --inner и --program (korvel --help)"},
        BadInputCase{"KorvelQtOptionIsNoUsageError", "korvel", {"-platform", "offscreen", "--help"}, 0, "", {},
                     "Использование:\n  korvel\n"},
        BadInputCase{"SkettanHelp", "skettan", {"--help"}, 0, "", {}, "Запуск: skettan [ФАЙЛ1 [ФАЙЛ2]]"},
        BadInputCase{"SkettanQtOptionIgnoredByThePngMode", "skettan",
                     {"-platform", "xcb", "--png", "{d}/new.png", "{d}/outer.txt"}, 0,
                     "Информация для пользователя.: В первом файле было убрано 1 пустых строчек.", {"/new.png"}}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

} // namespace
