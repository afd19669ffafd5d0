// Both command lines under an address-space cap, on large sparse files: a file
// that needs more memory than there is is refused with "недостаточно памяти"
// (status 1, never an abort), and a file refused for a line too long or for
// too many lines is refused after reading a bounded part of it.

#include "testfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TRACE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRACE_UNDER_ASAN 1
#endif
#endif

extern char** environ;

namespace {

const std::string kKorvel = KORVEL_PATH;
const std::string kSkettan = SKETTAN_PATH;
const std::string kExamples = EXAMPLES_DIR;

struct CappedRun {
    int status = -1;         ///< exit status; -1 when killed by a signal
    int signal = 0;          ///< the signal that ended it
    std::string err;         ///< standard error
    std::uint64_t read = 0;  ///< bytes the process read (rchar), 0 when unknown
};

/// Runs exe with args under an address-space cap of capBytes, standard error
/// to a file, no display; the bytes it read are taken from /proc before the
/// process is reaped. (Unused where the sanitizer's build skips the cases.)
[[maybe_unused]] CappedRun runCapped(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                    rlim_t capBytes)
{
    const std::string errPath = dir + "/stderr.txt";
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") && !v.starts_with("QT_QPA_PLATFORM="))
            env.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 2) < 0 || ::chdir(dir.c_str()) != 0)
            ::_exit(126);
        const rlimit cap{capBytes, capBytes};
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_AS, &cap);
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execve(exe.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    CappedRun r;
    if (child < 0)
        return r;
    siginfo_t info {};
    ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    for (std::string key; io >> key;) {
        std::uint64_t value = 0;
        io >> value;
        if (key == "rchar:")
            r.read = value;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.err = readBytes(errPath);
    return r;
}

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

/// A sparse file of size bytes (holes read as NUL bytes) with text written at
/// the given offsets.
void sparse(const std::string& path, std::uint64_t size, const std::vector<std::pair<std::uint64_t, std::string>>& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (const auto& [at, bytes] : text)
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
    // Written a while ago: not a file still being written (which the viewer
    // would read again until it rests).
    timespec t[2];
    ::clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= 10;
    t[1] = t[0];
    ASSERT_EQ(::futimens(fd, t), 0);
    ::close(fd);
}

struct CapCase {
    const char* name;
    const char* program;                            // "korvel" or "skettan"
    std::function<void(const std::string& file)> make; // writes the input
    std::uint64_t cap;                              // address-space cap, bytes
    std::string reason;                             // after "PATH: ", or the whole refusal with a leading '!'
    std::uint64_t mostRead;                         // most bytes the run may read; 0: any
};

void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }

const std::string kLongLine = "!Ошибка чтения файла: Строка под номером 1 длиннее 32766 символов. Строки файла "
                              "оканчиваются парой символов CR LF или, в файле без единой пары CR LF, одним символом LF.";

class UnderACap : public ::testing::TestWithParam<CapCase> {
protected:
    TempDir dir;
};

TEST_P(UnderACap, RefusesWithoutAbortAndReadsOnlyWhatItNeeds)
{
#ifdef TRACE_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than any cap leaves";
#else
    const CapCase& c = GetParam();
    const std::string d = dir.path();
    const std::string input = d + "/input.txt";
    c.make(input);
    dir.write("inner.txt", readBytes(kExamples + "/inner.txt"));
    const bool korvel = c.program == std::string("korvel");
    const std::vector<std::string> args = korvel ? std::vector<std::string>{"--outer", input, "--inner", d + "/inner.txt",
                                                                           "--program", d + "/new.txt"}
                                                 : std::vector<std::string>{"--png", d + "/new.png", input};
    const CappedRun r = runCapped(korvel ? kKorvel : kSkettan, args, d, c.cap);
    EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal << "; standard error:\n" << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    std::string line = c.reason.starts_with("!") ? c.reason.substr(1)
                                                 : "Ошибка чтения файла: Не удалось прочитать файл " + input + ": "
                                                       + c.reason;
    if (const std::size_t at = line.find("{f}"); at != std::string::npos)
        line.replace(at, 3, input);
    EXPECT_NE(("\n" + r.err).find("\n" + line + "\n"), std::string::npos) << "standard error:\n" << r.err;
    EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
    if (c.mostRead > 0) {
        EXPECT_GT(r.read, 0u) << "the bytes read are not known";
        EXPECT_LE(r.read, c.mostRead) << "read " << r.read << " bytes";
    }

    struct stat st {};
    EXPECT_NE(::stat((d + (korvel ? "/new.txt" : "/new.png")).c_str(), &st), 0) << "an output was written";
#endif
}

/// Lines of a contour, each padded by a hole to `width` bytes and ended by CR LF.
std::vector<std::pair<std::uint64_t, std::string>> paddedLines(int count, std::uint64_t width)
{
    std::vector<std::pair<std::uint64_t, std::string>> text;
    for (int i = 0; i < count; ++i) {
        text.emplace_back(static_cast<std::uint64_t>(i) * width, "X" + std::to_string(i) + " Y1 Z1");
        text.emplace_back((static_cast<std::uint64_t>(i) + 1) * width - 2, "\r\n");
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnderACap,
    ::testing::Values(
        // A program that must be held whole, and there is no room for it.
        CapCase{"SkettanGcodeLargerThanTheMemory", "skettan",
                [](const std::string& f) { sparse(f, 2048 * kMiB, {{0, "G1 X1 Y1 Z1\r\nG1 X2\r\n"}}); }, 1024 * kMiB,
                "недостаточно памяти", 0},
        CapCase{"KorvelContourLargerThanTheMemory", "korvel",
                [](const std::string& f) { sparse(f, 31000 * 16000ull, paddedLines(31000, 16000)); }, 300 * kMiB,
                "недостаточно памяти", 0},
        // Refused for its first line: neither its memory nor its reading costs the whole file.
        CapCase{"SkettanTwoGibibytesOfNulBytes", "skettan", [](const std::string& f) { sparse(f, 2048 * kMiB, {}); },
                256 * kMiB, kLongLine, 16 * kMiB},
        CapCase{"KorvelAGibibyteOfNulBytes", "korvel", [](const std::string& f) { sparse(f, 1000 * kMiB, {}); },
                256 * kMiB, kLongLine, 16 * kMiB},
        CapCase{"KorvelTooManyLinesBeforeAHole", "korvel",
                [](const std::string& f) {
                    std::string lines;
                    for (int i = 0; i < 40000; ++i)
                        lines += "X1 Y1 Z1\r\n";
                    sparse(f, 900 * kMiB, {{0, lines}});
                },
                256 * kMiB, "!Ошибка чтения файла: В файле больше 32031 строк, программа не может его обработать: {f}",
                16 * kMiB}),
    [](const ::testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

} // namespace
