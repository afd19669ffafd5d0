// Reading speed of contour and program files.
#include "contourreader.h"
#include "filewrite.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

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
    text.resize(text.size() - 2); // no empty last line: 32031 lines are the generator's limit
    return text;
}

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
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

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

const ContourReadOptions kGenerator{"В первом файле было убрано ", std::string("Сформированы массивы "), 32031, true};
const ContourReadOptions kViewer{"Во втором файле было убрано ", std::nullopt, INT32_MAX, false};

void BM_Read32031Lines(benchmark::State& s) { readFromMemory(s, 32031, kGenerator); }
void BM_Read2000000Lines(benchmark::State& s) { readFromMemory(s, 2000000, kViewer); }
void BM_Read2000000LinesFromFile(benchmark::State& s) { readFromFile(s, 2000000, kViewer); }

} // namespace

BENCHMARK(BM_Read32031Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read2000000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read2000000LinesFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
