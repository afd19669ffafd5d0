// What the figures, the walk and the measure cost on a million-line program:
// the figures gathered beside the read, --info beside the plain read, and a
// step of the mark (only the mark and its segment redrawn) in the window.

#include "contourfigures.h"
#include "loader.h"
#include "skettancli.h"
#include "vidrel.h"
#include "viewermessages.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Builds two synthetic programs, a contour file and a G-code file, and times the loader, the
// --info report and the window's mark steps on them. Each program is written to a temporary file
// on first use, and the benchmarks share it by asking programFile for its path, so the writing
// stays outside the timed loops. The benchmarks are thin wrappers that pick a file kind and flags
// for a few common bodies. RatioReporter collects their times while the library prints them, and
// main then divides pairs of those times and removes the files.
constexpr int kLines = 1000000;

/// Korvel's frames along a path of cross-sections.
std::string programText(int lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 40);
    char buf[96];
    for (int i = 1; i <= lines; ++i) {
        const int section = (i - 1) / 50;
        int k = (i - 1) % 50;
        if (section % 2 == 1)
            k = 49 - k;
        // A million lines make 20000 sections, so X runs from -150 to 149.985. Y spans -90 to
        // 86.4, and Z is a parabola over it: 15 at Y0 and 35.25 at Y-90.
        const double x = -150 + section * 0.015, y = -90 + k * 3.6, z = 15 + (y * y) / 400;
        const int n = std::snprintf(buf, sizeof buf, "N%7d X%.3f Y%.3f Z%.3f\r\n", i, x, y, z);
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

/// A pocket program: passes with fillets by R and by I/J, comments, rapids.
std::string gcodeText(int lines)
{
    // Lines are counted as they are added, so the text has exactly the number asked for, even when
    // that cuts the last pass short. For 1000000 lines, two header lines and 124999 passes of
    // eight make 999994, and the last pass gets only six of its lines.
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 28);
    char buf[96];
    int written = 0;
    // Does nothing once the count is reached, which lets the loop below test for the end only at
    // the top of a pass.
    const auto add = [&](const char* line) {
        if (written < lines) {
            text += line;
            text += "\r\n";
            ++written;
        }
    };
    add("%");
    add("G90 G21 G17");
    // Passes until add() has written every line (it counts them).
    for (int pass = 0;; ++pass) {
        if (written >= lines)
            break;
        // The three remainders have different periods (50, 30 and 40), so a combination of
        // position and depth comes back only after 600 passes.
        const double x = 10 + pass % 50, y = 20 + pass % 30, z = -0.1 * (pass % 40 + 1);
        std::snprintf(buf, sizeof buf, "(pass %d)", pass);
        add(buf);
        std::snprintf(buf, sizeof buf, "G0 X%.3f Y%.3f", x, y);
        add(buf);
        std::snprintf(buf, sizeof buf, "G1 Z%.3f F300", z);
        add(buf);
        // Has no G word on purpose of the format: the G1 of the line before stays in force, so a
        // reader must carry the motion mode over.
        std::snprintf(buf, sizeof buf, "X%.3f", x + 30);
        add(buf);
        // For pass 0 the tool stands at X40 Y20 and turns a quarter circle about X40 Y25 to X45
        // Y25. The end point must stay 5 away from the start in both axes to fit R5.
        std::snprintf(buf, sizeof buf, "G3 X%.3f Y%.3f R5.", x + 35, y + 5);
        add(buf);
        std::snprintf(buf, sizeof buf, "G1 Y%.3f", y + 25);
        add(buf);
        // The same kind of fillet with its centre given from the start point: in pass 0 from X45
        // Y45, I-5 J0 puts the centre at X40 Y45 and the arc ends at X40 Y50.
        std::snprintf(buf, sizeof buf, "G3 X%.3f Y%.3f I-5. J0", x + 30, y + 30);
        add(buf);
        add("G0 Z5.");
    }
    return text;
}

/// The program written once per run into a temporary file.
const std::string& programFile(bool gcode)
{
    // Holds one path for each kind of program for the life of the process. References into a
    // std::map stay valid when entries are added, so callers may keep the returned string.
    static std::map<bool, std::string> paths;
    auto it = paths.find(gcode);
    if (it != paths.end())
        return it->second;
    // The process number in the name keeps two runs at the same time from writing over each
    // other's files.
    const std::string path = (std::filesystem::temp_directory_path()
                              / ("bench-figures-" + std::to_string(::getpid()) + (gcode ? ".nc" : ".txt")))
                                 .string();
    FILE* f = std::fopen(path.c_str(), "wb");
    const std::string text = gcode ? gcodeText(kLines) : programText(kLines);
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // The path is remembered even if the file could not be opened; the benchmarks then find out
    // from the read and report "not read".
    return paths.emplace(gcode, path).first->second;
}

// Times the whole load, with the state made, filled and destroyed in each iteration, so that no
// iteration profits from memory or results left by the one before.
void read(benchmark::State& state, bool gcode)
{
    const std::string& path = programFile(gcode);
    for (auto _ : state) {
        ViewState s;
        s.nachalo(kRisWidth, kRisHeight);
        ScriptedDialogs dialogs;
        if (zagruzka(s, dialogs, 1, &path) != ReadOutcome::Read) {
            state.SkipWithError("not read");
            break;
        }
        benchmark::DoNotOptimize(s.Mas1.X.data());
    }
}

// The report goes into a string stream, so the time covers the read, the figures and the
// formatting but no terminal output. Anything but 0 from printInfo ends the benchmark with an
// error.
void info(benchmark::State& state, bool gcode, bool json)
{
    CommandLine cl;
    cl.info = true;
    cl.json = json;
    cl.files = {programFile(gcode)};
    for (auto _ : state) {
        std::ostringstream out, err;
        CommandLineDialogs dialogs(vmsg::kProgramName, err);
        if (printInfo(cl, dialogs, out) != 0) {
            state.SkipWithError("not read");
            break;
        }
        benchmark::DoNotOptimize(out.str().data());
    }
}

void BM_ReadProgramFile(benchmark::State& state) { read(state, false); }
void BM_InfoProgramFile(benchmark::State& state) { info(state, false, false); }
void BM_InfoJsonProgramFile(benchmark::State& state) { info(state, false, true); }
void BM_ReadGcodeFile(benchmark::State& state) { read(state, true); }
void BM_InfoGcodeFile(benchmark::State& state) { info(state, true, false); }

/// The plain read and --info taken in turns, round after round, so that a
/// machine busy with other work slows both alike; the best time of each, and
/// their ratio, as counters.
void pairedAgainstRead(benchmark::State& state, bool gcode, bool json)
{
    using Clock = std::chrono::steady_clock;
    CommandLine cl;
    cl.info = true;
    cl.json = json;
    cl.files = {programFile(gcode)};
    // Larger than any real time, so the first round replaces them. The best figures time stays
    // unset for G-code, which is why its counter is left out at the end.
    double bestRead = 1e300, bestInfo = 1e300, bestFigures = 1e300;
    for (auto _ : state) {
        // The twelve rounds lie inside one iteration; the benchmarks using this are registered
        // with Iterations(1), and their results are the counters, not the time of the iteration.
        for (int round = 0; round < 12; ++round) {
            auto a = Clock::now();
            {
                // The inner scope ends before the clock is read again, so freeing the loaded state
                // counts as part of the read, just as printInfo pays for its own cleanup.
                ViewState s;
                s.nachalo(kRisWidth, kRisHeight);
                ScriptedDialogs dialogs;
                benchmark::DoNotOptimize(zagruzka(s, dialogs, 1, &cl.files[0]));
                if (!gcode) {
                    // The figures once more, alone: what they add to the read.
                    const auto f0 = Clock::now();
                    benchmark::DoNotOptimize(contourFigures(s.Mas1, s.KolSt1).feedNm);
                    const auto f1 = Clock::now();
                    bestFigures = std::min(bestFigures, std::chrono::duration<double, std::milli>(f1 - f0).count());
                    // Moves the start forward by the extra call, taking it out of the read's time:
                    // with a read of 100 ms and figures of 4 ms, b - a is 104 - 4 = 100.
                    a += f1 - f0;
                }
            }
            const auto b = Clock::now();
            {
                std::ostringstream out, err;
                CommandLineDialogs dialogs(vmsg::kProgramName, err);
                benchmark::DoNotOptimize(printInfo(cl, dialogs, out));
            }
            const auto c = Clock::now();
            bestRead = std::min(bestRead, std::chrono::duration<double, std::milli>(b - a).count());
            bestInfo = std::min(bestInfo, std::chrono::duration<double, std::milli>(c - b).count());
        }
    }
    state.counters["read_ms"] = bestRead;
    state.counters["info_ms"] = bestInfo;
    // The read already contains the figures once, so the counter after this one takes them out of
    // the divisor: 4 ms of figures in a read of 100 ms give 4 / 96, about 0.042.
    state.counters["info_over_read"] = bestInfo / bestRead;
    if (!gcode)
        state.counters["figures_over_rest_of_read"] = bestFigures / (bestRead - bestFigures);
}

void BM_InfoAgainstReadProgramFile(benchmark::State& state) { pairedAgainstRead(state, false, false); }
void BM_InfoJsonAgainstReadProgramFile(benchmark::State& state) { pairedAgainstRead(state, false, true); }
void BM_InfoAgainstReadGcodeFile(benchmark::State& state) { pairedAgainstRead(state, true, false); }

/// The figures of a contour file alone, as the read gathers them from its points.
void BM_ContourFiguresOfTheRead(benchmark::State& state)
{
    // The file is read once before the loop, so only the pass over the loaded points is timed.
    ViewState s;
    s.nachalo(kRisWidth, kRisHeight);
    ScriptedDialogs dialogs;
    if (zagruzka(s, dialogs, 1, &programFile(false)) != ReadOutcome::Read) {
        state.SkipWithError("not read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(contourFigures(s.Mas1, s.KolSt1).feedNm);
}

/// One step of the mark in the window (key → or PageDown, then the paint it
/// asks for), with the program drawn fitted and, with extents, the frame on.
void markStep(benchmark::State& state, bool gcode, int keyCode, bool extents)
{
    // Declared before the window, which is given its address, so that it is destroyed after the
    // window.
    ScriptedDialogs dialogs;
    Vidrel w;
    w.setDialogs(&dialogs);
    w.show();
    QApplication::processEvents();
    w.openFiles({programFile(gcode)});
    QApplication::processEvents();
    if (w.state().Ns != 2) {
        state.SkipWithError("not read");
        return;
    }
    // sendEvent runs the key handler at once, and processEvents then delivers the repaint it asked
    // for; without the second call the step would be timed without its drawing.
    auto press = [&](int code, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(&w, &e);
        QApplication::processEvents();
    };
    press(Qt::Key_F, QStringLiteral("f"));
    if (extents)
        press(Qt::Key_B, QStringLiteral("b"));
    press(Qt::Key_Home);
    // Pressed once before the loop to keep that one-time work out of the step times.
    press(keyCode); // the first readout of a program ties its points to their lines
    for (auto _ : state) {
        // Goes back to the start when fewer than 200 points are left, so that the steps do not
        // stall at the end: with 1000000 points, from point 999801 on. This extra key press falls
        // inside the timed iteration.
        if (w.marked() && w.marked()->point > w.state().KolSt1 - 200)
            press(Qt::Key_Home);
        press(keyCode);
    }
    // Without a mark the key presses moved nothing, so their time is reported as an error.
    if (!w.marked())
        state.SkipWithError("no mark");
}

void BM_MarkStepProgramFile(benchmark::State& state) { markStep(state, false, Qt::Key_Right, false); }
void BM_MarkStepGcodeFile(benchmark::State& state) { markStep(state, true, Qt::Key_Right, false); }
void BM_MarkPageGcodeFile(benchmark::State& state) { markStep(state, true, Qt::Key_PageDown, false); }
void BM_MarkStepGcodeFileFramed(benchmark::State& state) { markStep(state, true, Qt::Key_Right, true); }

// Prints as the console reporter does and keeps the time per iteration under the bare function
// name, without the suffixes for options such as the minimum time. Aggregates such as means are
// passed over.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The values are in the unit each benchmark was registered with, milliseconds or microseconds,
    // so only times of the same unit may be divided by each other.
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                seconds[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

// Wall time is used throughout, since processor time of the main thread would miss work done in
// other threads.
BENCHMARK(BM_ReadProgramFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ContourFiguresOfTheRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_InfoProgramFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_InfoJsonProgramFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ReadGcodeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_InfoGcodeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_InfoAgainstReadProgramFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_InfoJsonAgainstReadProgramFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_InfoAgainstReadGcodeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// The unit matters beyond the display: main divides these times by 1000 to print milliseconds.
BENCHMARK(BM_MarkStepProgramFile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MarkStepGcodeFile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MarkPageGcodeFile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MarkStepGcodeFileFramed)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Must be set before the application object is built, because Qt picks its platform plugin
    // there; the window then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Runs after QApplication has taken Qt's own options out of the arguments, so what neither of
    // them knows stops the program here.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing unless both benchmarks ran, so a filtered run shows only the ratios it can
    // form. The bound is just text beside the value and does not change the exit status.
    const auto ratio = [&](const char* a, const char* b, const char* what, const char* bound) {
        const auto x = reporter.seconds.find(a), y = reporter.seconds.find(b);
        if (x != reporter.seconds.end() && y != reporter.seconds.end() && y->second > 0)
            std::cout << what << ": " << x->second / y->second << " (" << bound << ")" << std::endl;
    };
    ratio("BM_ContourFiguresOfTheRead", "BM_ReadProgramFile", "Contour figures / the read of 1000000 lines",
          "at most 0.05");
    ratio("BM_InfoProgramFile", "BM_ReadProgramFile", "--info / the plain read, program file", "at most 1.2");
    ratio("BM_InfoJsonProgramFile", "BM_ReadProgramFile", "--info --json / the plain read, program file",
          "at most 1.2");
    ratio("BM_InfoGcodeFile", "BM_ReadGcodeFile", "--info / the plain read, G-code", "at most 1.2");
    for (const char* step : {"BM_MarkStepProgramFile", "BM_MarkStepGcodeFile", "BM_MarkPageGcodeFile",
                             "BM_MarkStepGcodeFileFramed"})
        if (const auto it = reporter.seconds.find(step); it != reporter.seconds.end())
            std::cout << step << ": " << it->second / 1e3 << " ms a step (under 5)" << std::endl; // reported in microseconds
    benchmark::Shutdown();
    // Comes after the benchmarks, because programFile returns the remembered path and does not
    // write a file again once it is gone.
    for (bool g : {false, true})
        std::filesystem::remove(programFile(g));
    return 0;
}
