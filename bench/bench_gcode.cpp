// Reading a G-code program with comments and arcs against reading the same
// number of plain contour lines; prints the ratios of the times (the G-code
// read is to take at most twice as long): on one thread (the line-by-line
// driver of the G-code core against the contour reader), in threads from
// memory, and the viewer's whole read of a file.
#include "benchprograms.h"
#include "contourreader.h"
#include "fastreader.h"
#include "filewrite.h"
#include "gcode.h"
#include "loader.h"
#include "prorisovka.h"
#include "viewermessages.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr int kLines = 1000000;

using benchprograms::gcodeText;
using benchprograms::plainText;

ContourReadOptions viewerOptions() { return viewerReadOptions(1); }

/// The G-code read as the viewer makes it: the shown lines kept as text,
/// the others found again through the index.
gcode::ReadSettings shownLines()
{
    gcode::ReadSettings s;
    s.keepText = kTextLinesShown;
    return s;
}

void BM_PlainLines(benchmark::State& state)
{
    const std::string text = plainText(kLines);
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        TextLines lines;
        Contour points;
        std::vector<std::uint32_t> pointLines;
        benchmark::DoNotOptimize(readContourBytes(dialogs, "plain", text, viewerOptions(), lines, points, &pointLines));
        benchmark::DoNotOptimize(points.X.data());
    }
}

void BM_GcodeLines(benchmark::State& state)
{
    const std::string text = gcodeText(kLines);
    std::size_t points = 0;
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        KeptLines lines;
        Contour contour;
        std::vector<std::uint32_t> pointLines;
        std::vector<std::uint8_t> kinds;
        benchmark::DoNotOptimize(gcode::isGcodeText(text));
        benchmark::DoNotOptimize(gcode::readBytesOneThread(dialogs, "gcode", text, viewerOptions(), lines, contour,
                                                           pointLines, kinds, shownLines()));
        points = contour.X.size();
    }
    state.counters["points"] = static_cast<double>(points);
}

/// The same two reads in threads, from memory: the fast contour reader (all
/// lines kept as text, as the G-code read keeps them) and the threaded G-code
/// read.
void BM_PlainLinesThreaded(benchmark::State& state)
{
    const std::string text = plainText(kLines);
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        KeptLines lines;
        Contour points;
        std::vector<std::uint32_t> pointLines;
        benchmark::DoNotOptimize(
            readContourBytesFast(dialogs, "plain", text, viewerOptions(), FastReadSettings(), lines, points, &pointLines));
        benchmark::DoNotOptimize(points.X.data());
    }
}

void BM_GcodeLinesThreaded(benchmark::State& state)
{
    const std::string text = gcodeText(kLines);
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        KeptLines lines;
        Contour contour;
        std::vector<std::uint32_t> pointLines;
        std::vector<std::uint8_t> kinds;
        benchmark::DoNotOptimize(
            gcode::readBytes(dialogs, "gcode", text, viewerOptions(), lines, contour, pointLines, kinds, shownLines()));
        benchmark::DoNotOptimize(contour.X.data());
    }
}

/// The viewer's whole read of a file (zagruzka): the fast reader for plain
/// lines, the G-code path for a program.
void viewerRead(benchmark::State& state, const std::string& text, const char* name)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench-gcode-" + std::to_string(::getpid()) + name)).string();
    std::string error;
    if (!replaceFile(path, text, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        ViewState s;
        s.nachalo(kRisWidth, kRisHeight);
        ScriptedDialogs dialogs;
        benchmark::DoNotOptimize(zagruzka(s, dialogs, 1, &path));
        benchmark::DoNotOptimize(s.Mas1.X.data());
    }
    std::filesystem::remove(path);
}

void BM_ViewerPlainFile(benchmark::State& state) { viewerRead(state, plainText(kLines), ".txt"); }
void BM_ViewerGcodeFile(benchmark::State& state) { viewerRead(state, gcodeText(kLines), ".nc"); }

/// What the loader adds to every file that is not G-code: the look for a G
/// or M word at the start of each line, through the whole file.
void BM_DetectInPlainLines(benchmark::State& state)
{
    const std::string text = plainText(kLines);
    for (auto _ : state)
        benchmark::DoNotOptimize(gcode::isGcodeText(text));
}

/// The console report, keeping the time of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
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

BENCHMARK(BM_PlainLines)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_GcodeLines)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PlainLinesThreaded)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_GcodeLinesThreaded)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_DetectInPlainLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerPlainFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ViewerGcodeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* gcodeName, const char* plainName, const char* what) {
        const auto plain = reporter.seconds.find(plainName);
        const auto gcode = reporter.seconds.find(gcodeName);
        if (plain != reporter.seconds.end() && gcode != reporter.seconds.end() && plain->second > 0)
            std::cout << what << " of " << kLines << " lines, G-code / plain: " << gcode->second / plain->second
                      << " (at most 2)" << std::endl;
    };
    ratio("BM_GcodeLines", "BM_PlainLines", "Reading from memory, one thread");
    ratio("BM_GcodeLinesThreaded", "BM_PlainLinesThreaded", "Reading from memory in threads");
    ratio("BM_ViewerGcodeFile", "BM_ViewerPlainFile", "The viewer's read of a file");
    benchmark::Shutdown();
    return 0;
}
