// Reading speed of contour and program files: the straightforward reader,
// the fast reader on one thread and on all of them, and a plain memchr line
// count of the same bytes, timed in the same run; the fast reader's time is
// printed as a ratio to the line count's (linecount_ratio) and to the
// straightforward reader's (speedup).
#include "contourreader.h"
#include "fastreader.h"
#include "filewrite.h"
#include "linesplit.h"
#include "parallel.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// Generates a program text of a chosen length and measures how fast the readers get through it,
// from memory and from a file. The straightforward reader is timed by two helpers that take the
// line count and options, while the fast reader goes through fastRead or reads a file by path. The
// benchmarks of 2000000 lines use the same generated content, so their throughputs can be
// compared. fastFromMemory also times the line count and the straightforward reader after its own
// loop and turns the three times into counters.
std::string programText(int lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 30);
    char buf[64];
    for (int i = 1; i <= lines; ++i) {
        const int n = std::snprintf(buf, sizeof buf, "N %6d X%d.%03d Y-%d.5 Z75.\r\n", i % 100000, 10 + i % 90,
                                    i % 1000, i % 7);
        text.append(buf, static_cast<std::size_t>(n));
    }
    // Needs at least one line, as the size of an empty text minus 2 would wrap round.
    text.resize(text.size() - 2); // no empty last line: 32031 lines are the generator's limit
    return text;
}

// The text is made once outside the loop, while the results are new in each iteration, so the cost
// of growing them is always included.
void readFromMemory(benchmark::State& state, int lines, ContourReadOptions options)
{
    const std::string text = programText(lines);
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        TextLines kept;
        Contour contour;
        benchmark::DoNotOptimize(readContourBytes(dialogs, "bench", text, options, kept, contour));
        benchmark::DoNotOptimize(contour.X.data());
    }
    // Lets the library print bytes per second; the product is formed in 64 bits, as 58 MB times
    // the iterations soon passes 32.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// The same read with opening and reading the file added. The file is written before the loop and
// removed after it, both untimed.
void readFromFile(benchmark::State& state, int lines, ContourReadOptions options)
{
    const std::string text = programText(lines);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench-reader-" + std::to_string(::getpid()) + ".txt")).string();
    std::string error;
    if (!replaceFile(path, text, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        TextLines kept;
        Contour contour;
        benchmark::DoNotOptimize(readContourPath(dialogs, path, options, kept, contour));
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

/// Best time of a few runs of f, in seconds.
double bestTime(const std::function<void()>& f, int runs = 5)
{
    // The smallest time is kept, since other work on the machine can only make a run longer.
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

/// The plain line count: memchr from one LF to the next (the LF rule).
std::size_t countLines(std::string_view text)
{
    const LineSplit lf{false};
    // Starts at 1 for the last line, which has no LF after it: "a", LF, "b" gives 2, and an empty
    // text gives 1. The generated text of 2000000 lines has 1999999 LFs and so counts in full.
    std::size_t n = 1;
    for (std::size_t end = lf.lineEnd(text, 0); end != std::string_view::npos; end = lf.lineEnd(text, end + 1))
        ++n;
    return n;
}

// Built on the first call and kept to the end of the process, about 58 MB. The readers get views
// into it, so it must stay unchanged.
const std::string& bigProgram()
{
    static const std::string text = programText(2000000);
    return text;
}

void BM_LineCount2000000Lines(benchmark::State& state)
{
    const std::string& text = bigProgram();
    for (auto _ : state)
        benchmark::DoNotOptimize(countLines(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

const ContourReadOptions kGenerator{"В первом файле было убрано ", std::string("Сформированы массивы "), 32031, true};
// INT32_MAX in place of 32031 is what lets the texts of 2000000 lines through.
const ContourReadOptions kViewer{"Во втором файле было убрано ", std::nullopt, INT32_MAX, false};

/// The viewer's read: points, their lines, the first 36 lines' text.
void fastRead(std::string_view text, unsigned threads, const ContourReadOptions& options)
{
    ScriptedDialogs dialogs;
    KeptLines kept;
    Contour contour;
    std::vector<std::uint32_t> numbers;
    FastReadSettings settings;
    settings.keepText = 36;
    settings.threads = threads;
    // A refused read would return early and look fast, so the whole run is stopped rather than a
    // wrong speed reported.
    if (readContourBytesFast(dialogs, "bench", text, options, settings, kept, contour, &numbers) != ReadOutcome::Read)
        std::abort();
    benchmark::DoNotOptimize(contour.X.data());
}

/// The fast reader on the 2,000,000-line program in memory; threads 0 uses
/// every thread of the machine.
void fastFromMemory(benchmark::State& state, unsigned threads, const ContourReadOptions& options)
{
    const std::string& text = bigProgram();
    // The time is summed by hand because the counters below need it inside this function, where
    // the library's own result is not available.
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        fastRead(text, threads, options);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    seconds /= static_cast<double>(state.iterations());
    // Measured after the loop, so neither this nor the reference read enters the benchmark's
    // reported time. Both are best times, while the fast reader's is the mean over its iterations.
    const double lineCount = bestTime([&] { benchmark::DoNotOptimize(countLines(text)); });
    const double reference = bestTime(
        [&] {
            ScriptedDialogs dialogs;
            TextLines kept;
            Contour contour;
            std::vector<std::uint32_t> numbers;
            benchmark::DoNotOptimize(readContourBytes(dialogs, "bench", text, options, kept, contour, &numbers));
        },
        2);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    // Shows the number of threads that the request, 0 included, comes to on this machine.
    state.counters["threads"] = par::threadsFor(threads);
    state.counters["reader_MBps"] = static_cast<double>(text.size()) / seconds / 1e6;
    state.counters["linecount_MBps"] = static_cast<double>(text.size()) / lineCount / 1e6;
    // Times, not speeds, are divided: 40 ms against a line count of 10 ms gives 4, and lower is
    // better. The speedup is the other way up: a reference of 400 ms against 40 ms gives 10.
    state.counters["linecount_ratio"] = seconds / lineCount;
    state.counters["speedup"] = reference / seconds;
}

// Exactly as many lines as the options allow, so this is the largest text the generator's settings
// take.
void BM_Read32031Lines(benchmark::State& s) { readFromMemory(s, 32031, kGenerator); }
void BM_Read2000000Lines(benchmark::State& s) { readFromMemory(s, 2000000, kViewer); }
void BM_Read2000000LinesFromFile(benchmark::State& s) { readFromFile(s, 2000000, kViewer); }
void BM_FastRead2000000LinesOneThread(benchmark::State& s) { fastFromMemory(s, 1, kViewer); }
void BM_FastRead2000000LinesAllThreads(benchmark::State& s) { fastFromMemory(s, 0, kViewer); }

/// The fast reader on the same program as a file, read in blocks.
void BM_FastRead2000000LinesFromFile(benchmark::State& state)
{
    // The thread setting is left at its default here, and the 36 kept lines match fastRead, so the
    // results differ from the memory case by the file access.
    const std::string& text = bigProgram();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench-fastreader-" + std::to_string(::getpid()) + ".txt")).string();
    std::string error;
    if (!replaceFile(path, text, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        KeptLines kept;
        Contour contour;
        std::vector<std::uint32_t> numbers;
        FastReadSettings settings;
        settings.keepText = 36;
        benchmark::DoNotOptimize(readContourPathFast(dialogs, path, kViewer, settings, kept, contour, &numbers));
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

} // namespace

BENCHMARK(BM_Read32031Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read2000000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read2000000LinesFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCount2000000Lines)->Unit(benchmark::kMillisecond);
// The fast reads are judged by wall time, as the main thread's processor time would leave out the
// work of the other threads.
BENCHMARK(BM_FastRead2000000LinesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastRead2000000LinesAllThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastRead2000000LinesFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
