// The generator's whole path, as the window and the command line run it:
// the outer and the inner contour from the input, ShFno1, ShFno2 with the
// export, VychPro, all through scripted dialogs, then the files read back.
//
// Input: OUTER '|' INNER '|' OPTIONS. OPTIONS byte 0 holds flags (see
// below), then two bytes per parameter in file order: a number of tenths
// above the parameter's limit (missing bytes keep the default).
//
// Checks: a written program equals StrP with CR LF line ends and the frame
// lines made here from the rounded points, reads back to
// exactly the rounded points, has at most 32767 frames and every X within
// the trace; a written export reads back to the rounded corrected contour
// between its two lifted ends; a program written through a link replaces
// the link's target; an output that is one of the inputs is refused; a
// refused run leaves no program and no temporary file, and the inputs stay
// as they were; a second run over the same files gives the same messages
// and the same bytes.
#include "fuzzsupport.h"

#include "contourreader.h"
#include "obrabotka.h"
#include "parameters.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Flags in OPTIONS byte 0.
constexpr unsigned kExportYes = 1u << 0;      ///< answer Yes to the export question
constexpr unsigned kProgramKindShift = 1;     ///< bits 1-2: what the program path is
constexpr unsigned kExportFails = 1u << 3;    ///< the export goes to a folder: its write fails
constexpr unsigned kCancelProgram = 1u << 4;  ///< cancel the program's file dialog
constexpr unsigned kUnbounded = 1u << 5;      ///< keep the steps as given where the work stays small
constexpr unsigned kOutputsAreInputs = 1u << 6; ///< program through a link to the inner file, export over the outer
constexpr unsigned kProgramByLink = 1u << 7;  ///< the program path is a link to the program file

enum class ProgramKind { New, Existing, Folder, MissingFolder };

constexpr std::size_t kMaxContourText = 2048;
constexpr std::int32_t kMaxFrames = 32767;
/// Cross-sections and steps per cross-section of a bounded run.
constexpr double kBoundedSections = 12;
constexpr double kBoundedSteps = 6;
/// Frames a run with the steps as given may be expected to make.
constexpr double kMaxUnboundedFrames = 1000;
constexpr const char* kOldProgram = "N      1 X1. Y2. Z3.\r\n";

struct Setup {
    std::string outerText, innerText;
    unsigned flags = 0;
    ParObr par;
};

struct Run {
    std::vector<ShownMessage> shown;
    bool shFno2Reached = false;
    bool vychProReached = false;
    bool written = false;
    std::string program;  ///< the bytes at the program path afterwards, if any
    bool programExists = false;
};

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

/// A parameter on the tenths grid, at least its limit and at least floor.
double atLeast(double value, double floor, int i)
{
    if (!(value < floor))
        return value;
    const double tenths = std::ceil(std::min(floor, kMaxParameter) * 10);
    return std::max(parameterLimit(i), std::min(tenths / 10, kMaxParameter));
}

std::string programPath(const ScratchFolder& folder, ProgramKind kind, unsigned flags)
{
    if (flags & kOutputsAreInputs)
        return folder.file("link-inner.txt");
    if (flags & kProgramByLink)
        return folder.file("link.txt");
    switch (kind) {
    case ProgramKind::Folder:
        return folder.file("folder");
    case ProgramKind::MissingFolder:
        return folder.file("missing/program.txt");
    default:
        return folder.file("program.txt");
    }
}

/// Reads a written file the way the viewer reads a program.
Contour readBack(const std::string& bytes)
{
    ScriptedDialogs dialogs;
    ContourReadOptions options;
    options.emptyLinesPrefix = "empty ";
    options.countBeforePoints = false;
    TextLines lines;
    Contour contour;
    FUZZ_CHECK(readContourBytes(dialogs, "back", bytes, options, lines, contour) == ReadOutcome::Read);
    FUZZ_CHECK(std::size_t(contour.count) == contour.X.size());
    return contour;
}

std::optional<double> rounded(double v) { return roundThousandths(v); }

/// A coordinate word as the program file writes it, made independently of
/// the program's own formatting: the thousandths in fixed notation, trailing
/// zeros dropped, the point kept after a whole number, never "-0.".
std::string word(char letter, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string out(text);
    while (out.back() == '0')
        out.pop_back();
    if (out == "-0.")
        out = "0.";
    return std::string(" ") + letter + out;
}

/// The file the lines of frames 1, 2, ... over the points give, each line
/// ended by CR LF: "N      1 X10.5 Y-12.3 Z75.".
std::string expectedFile(const std::vector<double>& X, const std::vector<double>& Y, const std::vector<double>& Z)
{
    std::string out;
    for (std::size_t i = 0; i < X.size(); ++i) {
        char frame[16];
        std::snprintf(frame, sizeof frame, "N%7zu", i + 1);
        out += frame + word('X', X[i]) + word('Y', Y[i]) + word('Z', Z[i]) + "\r\n";
    }
    return out;
}

/// The parameters the window would let the user set before the computation:
/// steps coarse enough to bound the work. Steps as given where they make a
/// small program, or so fine in Y that the first cross-section already
/// refuses the program as too long.
void boundTheSteps(Obrabotka& obr, unsigned flags)
{
    double yMin = INFINITY, yMax = -INFINITY;
    for (int i = 0; i < obr.V.count; ++i) {
        yMin = std::min(yMin, obr.V.Y[std::size_t(i)]);
        yMax = std::max(yMax, obr.V.Y[std::size_t(i)]);
    }
    const double sections = (obr.VrMax - obr.VrMin) / obr.par.SagObr;
    const double steps = (yMax - yMin) / obr.par.SagDir;
    const bool small = sections * (steps + 3) <= kMaxUnboundedFrames;
    if (!(flags & kUnbounded) || !(small || steps > 2 * kMaxFrames)) {
        obr.par.SagObr = atLeast(obr.par.SagObr, (obr.VrMax - obr.VrMin) / kBoundedSections, 5);
        obr.par.SagDir = atLeast(obr.par.SagDir, (yMax - yMin) / kBoundedSteps, 6);
    }
}

/// The written export: the corrected inner contour rounded, between its
/// approach and retract points 60 above its ends.
void checkExport(const std::string& exportPath, const Obrabotka& obr)
{
    std::string text;
    FUZZ_CHECK(readFile(exportPath, text));
    const Contour back = readBack(text);
    FUZZ_CHECK(text == expectedFile(back.X, back.Y, back.Z));
    const std::size_t n = std::size_t(obr.V.count);
    FUZZ_CHECK(back.X.size() == n + 2);
    for (std::size_t i = 0; i < n; ++i) {
        FUZZ_CHECK(back.X[i + 1] == rounded(obr.V.X[i]));
        FUZZ_CHECK(back.Y[i + 1] == rounded(obr.V.Y[i]));
        FUZZ_CHECK(back.Z[i + 1] == rounded(obr.V.Z[i]));
    }
    FUZZ_CHECK(back.X[0] == back.X[1] && back.Y[0] == back.Y[1] && back.Z[0] == rounded(obr.V.Z[0] + 60));
    FUZZ_CHECK(back.X[n + 1] == back.X[n] && back.Y[n + 1] == back.Y[n]);
    FUZZ_CHECK(back.Z[n + 1] == rounded(obr.V.Z[n - 1] + 60));
}

/// The written program: its lines, frames and points as computed, within
/// the trace, with its approach and retract.
void checkProgram(const Run& r, const Obrabotka& obr)
{
    FUZZ_CHECK(r.programExists);
    FUZZ_CHECK(r.program == joinLines(obr.StrP));
    FUZZ_CHECK(r.program == expectedFile(obr.MasPX, obr.MasPY, obr.MasPZ));
    FUZZ_CHECK(obr.Nok >= 1 && obr.Nok <= kMaxFrames);
    FUZZ_CHECK(obr.StrP.size() == std::size_t(obr.Nok));
    FUZZ_CHECK(obr.MasPX.size() == std::size_t(obr.Nok));
    const Contour back = readBack(r.program);
    FUZZ_CHECK(back.X.size() == std::size_t(obr.Nok));
    for (std::size_t i = 0; i < back.X.size(); ++i) {
        FUZZ_CHECK(back.X[i] == obr.MasPX[i] && back.Y[i] == obr.MasPY[i] && back.Z[i] == obr.MasPZ[i]);
        FUZZ_CHECK(rounded(obr.MasPX[i]) == obr.MasPX[i]);
        FUZZ_CHECK(rounded(obr.MasPY[i]) == obr.MasPY[i]);
        FUZZ_CHECK(rounded(obr.MasPZ[i]) == obr.MasPZ[i]);
        FUZZ_CHECK(back.X[i] >= obr.VrMin && back.X[i] <= obr.VrMax);
    }
    // The approach from above the lowest end of the trace into the first
    // cross-section, and the retract straight up from the last point.
    const std::size_t n = back.X.size();
    FUZZ_CHECK(n >= 3);
    FUZZ_CHECK(back.X[0] == back.X[1] && back.Z[0] == rounded(obr.VrZmin + 60));
    FUZZ_CHECK(back.X[n - 1] == back.X[n - 2] && back.Y[n - 1] == back.Y[n - 2]);
    FUZZ_CHECK(back.Z[n - 1] > back.Z[n - 2]);
}

Run runOnce(const ScratchFolder& folder, const Setup& s, bool checkFiles)
{
    const auto kind = static_cast<ProgramKind>((s.flags >> kProgramKindShift) & 3u);
    const std::string outerPath = folder.file("outer.txt");
    const std::string innerPath = folder.file("inner.txt");
    const std::string exportPath = (s.flags & kOutputsAreInputs) ? outerPath
                                   : (s.flags & kExportFails)    ? folder.file("folder")
                                                                 : folder.file("export.txt");
    const std::string program = programPath(folder, kind, s.flags);
    // The program file itself, where a link leads to it.
    const std::string programFile = kind >= ProgramKind::Folder && !(s.flags & (kProgramByLink | kOutputsAreInputs))
                                        ? program
                                        : folder.file("program.txt");
    std::vector<std::string> before = folder.entries();

    Run r;
    Obrabotka obr;
    obr.par = s.par;
    ScriptedDialogs dialogs;
    dialogs.files = {outerPath, innerPath};
    dialogs.answers = {(s.flags & kExportYes) ? Answer::Yes : Answer::No};

    obr.ShFno1(dialogs);
    if (obr.shFno2Enabled) {
        r.shFno2Reached = true;
        if (s.flags & kExportYes)
            dialogs.files.push_back(exportPath);
        obr.ShFno2(dialogs);
    }
    bool exportWritten = false;
    if (obr.vychProEnabled) {
        r.vychProReached = true;
        exportWritten = (s.flags & kExportYes) && !(s.flags & (kExportFails | kOutputsAreInputs));
        boundTheSteps(obr, s.flags);
        if (!(s.flags & kCancelProgram))
            dialogs.files.push_back(program);
        r.written = obr.VychPro(dialogs);
    }
    r.shown = dialogs.shown;
    if (checkFiles && std::getenv("FUZZ_VERBOSE")) {
        for (const auto& m : r.shown)
            std::fprintf(stderr, "[%s] %s\n", m.title.c_str(), m.text.c_str());
        std::fprintf(stderr, "written: %d, frames: %d\n", int(r.written), int(obr.Nok));
    }

    std::string bytes;
    r.programExists = readFile(programFile, bytes);
    if (r.programExists)
        r.program = bytes;
    if (!checkFiles)
        return r;

    // What the folder must hold now: the inputs, a written export, a
    // written or untouched program, the test's own folder; nothing else.
    std::vector<std::string> expected = before;
    if (exportWritten)
        expected.push_back("export.txt");
    if (r.written && (kind == ProgramKind::New || (s.flags & kProgramByLink)))
        expected.push_back("program.txt");
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    FUZZ_CHECK(folder.entries() == expected);
    std::string text;
    FUZZ_CHECK(readFile(outerPath, text) && text == s.outerText);
    FUZZ_CHECK(readFile(innerPath, text) && text == s.innerText);

    if (s.flags & kOutputsAreInputs)
        FUZZ_CHECK(!r.written && !exportWritten);
    if (!r.written) {
        FUZZ_CHECK(obr.StrP.empty() || (s.flags & (kCancelProgram | kOutputsAreInputs)) || kind >= ProgramKind::Folder);
        if (kind == ProgramKind::Existing)
            FUZZ_CHECK(r.programExists && r.program == kOldProgram);
        else if (kind == ProgramKind::New)
            FUZZ_CHECK(!r.programExists);
    }

    if (exportWritten)
        checkExport(exportPath, obr);
    if (r.written)
        checkProgram(r, obr);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> parts = splitInput(fuzzBytes(data, size), '|', 3);
    if (parts[0].size() > kMaxContourText || parts[1].size() > kMaxContourText)
        return -1;  // keeps every run fast; not added to the corpus

    Setup s;
    s.outerText = std::string(parts[0]);
    s.innerText = std::string(parts[1]);
    const std::string_view options = parts[2];
    if (!options.empty())
        s.flags = static_cast<unsigned char>(options[0]);
    for (int i = 0; i < ParObr::kCount; ++i) {
        const std::size_t at = 1 + 2 * std::size_t(i);
        if (at + 1 >= options.size())
            break;
        const unsigned tenths = static_cast<unsigned char>(options[at]) | (unsigned(static_cast<unsigned char>(options[at + 1])) << 8);
        s.par[i] = (std::round(parameterLimit(i) * 10) + tenths) / 10;
    }

    const ScratchFolder& folder = ScratchFolder::get("fuzz_pipeline");
    folder.clear();
    writeFileOrDie(folder.file("outer.txt"), s.outerText);
    writeFileOrDie(folder.file("inner.txt"), s.innerText);
    ::mkdir(folder.file("folder").c_str(), 0700);
    const auto kind = static_cast<ProgramKind>((s.flags >> kProgramKindShift) & 3u);
    if (kind == ProgramKind::Existing)
        writeFileOrDie(folder.file("program.txt"), kOldProgram);
    FUZZ_CHECK(::symlink("inner.txt", folder.file("link-inner.txt").c_str()) == 0);
    FUZZ_CHECK(::symlink("program.txt", folder.file("link.txt").c_str()) == 0);

    const Run first = runOnce(folder, s, true);
    // The same work again over the files as they are now: a program written
    // the first time is replaced by the same bytes.
    const Run second = runOnce(folder, s, false);
    FUZZ_CHECK(second.shown == first.shown);
    FUZZ_CHECK(second.written == first.written);
    FUZZ_CHECK(second.programExists == first.programExists && second.program == first.program);
    return 0;
}
