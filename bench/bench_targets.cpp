// A G-code program's costs against a plain file's of as many lines, as ratios beside their targets.
#include "benchprograms.h"

#include "controls.h"
#include "imagecanvas.h"
#include "loader.h"
#include "prorisovka.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int kLines = 1000000;
/// Repetitions of each timed step; the median is taken. The reads vary the
/// most from one run to the next on a busy machine (one read pinned to two
/// CPUs may take half as long again as the one before), so they take more.
constexpr int kReadRuns = 45;
constexpr int kDrawRuns = 15;
constexpr int kWholeRuns = 5;

double secondsOf(const std::function<void()>& step)
{
    const auto t = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

/// The value a quarter of the way up the sorted values, and three quarters.
std::pair<double, double> quartiles(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {0, 0};
    return {v[v.size() / 4], v[v.size() * 3 / 4]};
}

double medianSeconds(int runs, const std::function<void()>& step)
{
    std::vector<double> t;
    for (int k = 0; k < runs; ++k)
        t.push_back(secondsOf(step));
    return median(t);
}

/// The CPUs of the process for a part of the run: the mask is inherited by
/// the threads started and the programs run meanwhile.
class Pinning {
public:
    Pinning() { sched_getaffinity(0, sizeof all_, &all_); }
    unsigned allCount() const { return static_cast<unsigned>(CPU_COUNT(&all_)); }
    /// False when the process may not run on both CPUs 0 and 1.
    bool pinToFirstTwo()
    {
        if (!CPU_ISSET(0, &all_) || !CPU_ISSET(1, &all_))
            return false;
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(0, &two);
        CPU_SET(1, &two);
        return sched_setaffinity(0, sizeof two, &two) == 0;
    }
    void release() { sched_setaffinity(0, sizeof all_, &all_); }

private:
    cpu_set_t all_;
};

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    long peakKib = 0;
};

/// Runs a program to its end, with its output dropped: wall time and
/// whether it ended with status 0.
ChildRun runChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    pid_t pid = 0;
    const auto t = std::chrono::steady_clock::now();
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return run;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

/// A program's peak resident size in KiB and whether it ended with status
/// 0, taken by peak_of: started from this process, its peak would include
/// this process's resident size.
ChildRun peakOf(const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(PEAK_OF_PATH)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ChildRun run;
    int out[2];
    if (::pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; started == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (started != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    int childStatus = -1;
    if (std::sscanf(text.c_str(), "%d %ld", &childStatus, &run.peakKib) != 2)
        return run;
    run.ok = childStatus == 0;
    return run;
}

/// The files of the run, in a scratch folder removed at the end.
struct Files {
    std::filesystem::path dir;
    std::string plain, gcode, empty, png;
    Files()
    {
        dir = std::filesystem::temp_directory_path() / ("bench-targets-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        plain = (dir / "plain.txt").string();
        gcode = (dir / "pocket.nc").string();
        empty = (dir / "empty.nc").string();
        png = (dir / "out.png").string();
        write(plain, benchprograms::plainText(kLines));
        write(gcode, benchprograms::gcodeText(kLines));
        // The least program that reads: one rapid move to the origin.
        write(empty, "%\r\nG90 G21 G17\r\nG0 X0 Y0 Z0\r\n%\r\n");
    }
    ~Files() { std::filesystem::remove_all(dir); }
    /// Writes the file and waits until it is on the disk, so that writing
    /// it back does not take turns with the times measured.
    static void write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
        if (const int fd = ::open(path.c_str(), O_RDONLY); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
};

/// Reads a file as the viewer does into a fresh state; false when it is refused.
bool readFile(ViewState& s, const std::string& path)
{
    std::ostringstream sink;
    CommandLineDialogs dialogs("Skettan", sink);
    return zagruzka(s, dialogs, 1, &path) == ReadOutcome::Read;
}

/// A state of nothing read, the file read before given up untimed.
void freshState(ViewState& s)
{
    s = ViewState();
    s.nachalo(kRisWidth, kRisHeight);
}

/// The time of a read into a fresh state.
double readSeconds(ViewState& s, const std::string& path)
{
    freshState(s);
    return secondsOf([&] { readFile(s, path); });
}

/// One row of the table.
struct Row {
    std::string what;
    std::optional<double> all, pinned;
    std::string target;
    std::function<bool(double)> met;
};

void printTable(const std::vector<Row>& rows)
{
    std::printf("\n%-52s %12s %12s  %-8s %s\n", "measure", "all CPUs", "CPUs 0,1", "target", "met");
    auto cell = [](const std::optional<double>& v) {
        char buf[32];
        if (v)
            std::snprintf(buf, sizeof buf, "%12.3f", *v);
        else
            std::snprintf(buf, sizeof buf, "%12s", "-");
        return std::string(buf);
    };
    for (const Row& r : rows) {
        bool met = true;
        for (const auto& v : {r.all, r.pinned})
            if (v)
                met = met && r.met(*v);
        std::printf("%-52s %s %s  %-8s %s\n", r.what.c_str(), cell(r.all).c_str(), cell(r.pinned).c_str(),
                    r.target.c_str(), met ? "yes" : "NO");
    }
}

struct Figures {
    double readRatio = 0, drawMs = 0, wholeRatio = 0;
    std::pair<double, double> readSpread{0, 0}; ///< quartiles of the read's ratios, turn by turn
    double readGcode = 0, readPlain = 0, wholeGcode = 0, wholePlain = 0;
};

/// Read, draw and whole on the CPUs the process has now.
std::optional<Figures> measure(const Files& f, const std::string& skettan, bool& identical, std::int32_t& points)
{
    Figures fig;
    ViewState s;
    // The two reads in turns, so that both meet the machine as it is then;
    // the ratio is the median of the ratios of the turns.
    std::vector<double> plainTimes, gcodeTimes, ratios;
    for (int k = 0; k < kReadRuns; ++k) {
        plainTimes.push_back(readSeconds(s, f.plain));
        gcodeTimes.push_back(readSeconds(s, f.gcode));
        ratios.push_back(gcodeTimes.back() / plainTimes.back());
    }
    fig.readPlain = median(plainTimes);
    fig.readGcode = median(gcodeTimes);
    fig.readRatio = median(ratios);
    fig.readSpread = quartiles(ratios);
    freshState(s);
    if (!readFile(s, f.gcode))
        return std::nullopt;
    points = s.KolSt1;

    fitToContours(s);
    QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
    ImageCanvas canvas(image);
    fig.drawMs = 1000 * medianSeconds(kDrawRuns, [&] { Prorisovka(s, canvas); });
    // The same picture drawn segment by segment, in the program's order.
    QImage plain(kRisWidth, kRisHeight, QImage::Format_RGB32);
    ImageCanvas plainCanvas(plain);
    drawFrame(s, plainCanvas);
    for (std::int32_t i = 2; i <= drawablePoints(s, 1); ++i)
        drawSegment(s, plainCanvas, 1, i);
    identical = identical && plain == image;
    s = ViewState();

    auto whole = [&](const std::string& file) {
        const ChildRun r = runChild({skettan, "--png", f.png, "--fit", file});
        return r.ok ? r.seconds : -1.0;
    };
    std::vector<double> wholePlain, wholeGcode, wholeRatios;
    for (int k = 0; k < kWholeRuns; ++k) {
        wholePlain.push_back(whole(f.plain));
        wholeGcode.push_back(whole(f.gcode));
        if (wholePlain.back() <= 0 || wholeGcode.back() <= 0)
            return std::nullopt;
        wholeRatios.push_back(wholeGcode.back() / wholePlain.back());
    }
    fig.wholePlain = median(wholePlain);
    fig.wholeGcode = median(wholeGcode);
    fig.wholeRatio = median(wholeRatios);
    return fig;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string skettan = SKETTAN_PATH;
    std::printf("Writing the programs of %d lines...\n", kLines);
    const Files files;
    Pinning pinning;

    // Memory: the peak of the whole PNG mode, above that of a program of one point.
    const ChildRun empty = peakOf({skettan, "--png", files.png, "--fit", files.empty});
    const ChildRun big = peakOf({skettan, "--png", files.png, "--fit", files.gcode});
    if (!empty.ok || !big.ok) {
        std::fprintf(stderr, "skettan --png failed (%s)\n", skettan.c_str());
        return 1;
    }

    bool identical = true;
    std::int32_t points = 0;
    std::printf("Measuring on all %u CPUs...\n", pinning.allCount());
    const std::optional<Figures> all = measure(files, skettan, identical, points);
    std::optional<Figures> two;
    if (pinning.pinToFirstTwo()) {
        std::printf("Measuring on CPUs 0 and 1...\n");
        std::int32_t again = 0;
        two = measure(files, skettan, identical, again);
        pinning.release();
    }
    if (!all || points < 2) {
        std::fprintf(stderr, "the programs were not read or drawn\n");
        return 1;
    }
    const double perPoint = (big.peakKib - empty.peakKib) * 1024.0 / points;

    std::printf("\nG-code program: %d lines, %d drawn points; plain file: %d lines\n", kLines, points, kLines);
    std::printf("peak of skettan --png: %.1f MiB for the program, %.1f MiB for one point\n", big.peakKib / 1024.0,
                empty.peakKib / 1024.0);
    auto secondsRow = [&](const char* what, double Figures::*field) {
        return Row{what, 1000 * (*all).*field, two ? std::optional<double>(1000 * (*two).*field) : std::nullopt, "",
                   [](double) { return true; }};
    };
    std::vector<Row> rows{
        {"memory: bytes a drawn point above one point's peak", perPoint, std::nullopt, "<= 32",
         [](double v) { return v <= 32; }},
        {"read: G-code / plain, 1,000,000 lines", all->readRatio,
         two ? std::optional<double>(two->readRatio) : std::nullopt, "<= 2", [](double v) { return v <= 2; }},
        {"draw: redraw of the fitted program, ms", all->drawMs, two ? std::optional<double>(two->drawMs) : std::nullopt,
         "< 100", [](double v) { return v < 100; }},
        {"whole: skettan --png G-code / plain", all->wholeRatio,
         two ? std::optional<double>(two->wholeRatio) : std::nullopt, "<= 2", [](double v) { return v <= 2; }},
    };
    printTable(rows);
    std::printf("\n%-52s %12s %12s\n", "times behind the ratios, ms", "all CPUs", "CPUs 0,1");
    for (const Row& r : {secondsRow("read of the plain file", &Figures::readPlain),
                         secondsRow("read of the G-code program", &Figures::readGcode),
                         secondsRow("skettan --png of the plain file", &Figures::wholePlain),
                         secondsRow("skettan --png of the G-code program", &Figures::wholeGcode)})
        std::printf("%-52s %12.1f %12.1f\n", r.what.c_str(), *r.all, r.pinned ? *r.pinned : 0.0);
    // How much the read's ratio moves from turn to turn on this machine.
    const auto spread = [](const Figures& f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f-%.3f", f.readSpread.first, f.readSpread.second);
        return std::string(buf);
    };
    std::printf("%-52s %12s %12s\n", "read G-code / plain, middle half of the turns", spread(*all).c_str(),
                two ? spread(*two).c_str() : "-");
    std::printf("\nthe redraw equals the segments drawn one by one: %s\n", identical ? "yes" : "NO");
    return identical ? 0 : 1;
}
