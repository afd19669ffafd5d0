// Any bytes, any length: the reader and the normaliser must neither crash,
// hang nor invoke undefined behaviour, and a read contour is always whole,
// each point numbered with a line of its own in file order. A file without
// CR LF is split at LF exactly as the same file with CR LF line ends: the
// same outcome, messages, lines, points and line numbers.
#include "contourreader.h"
#include "fuzzsupport.h"
#include "kdob.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

struct Read {
    ReadOutcome outcome = ReadOutcome::Cancelled;
    std::vector<ShownMessage> shown;
    TextLines lines;
    Contour contour;
    std::vector<std::uint32_t> pointLines;
};

Read read(std::string_view bytes, const ContourReadOptions& o)
{
    Read r;
    ScriptedDialogs dialogs;
    r.outcome = readContourBytes(dialogs, "fuzz", bytes, o, r.lines, r.contour, &r.pointLines);
    r.shown = std::move(dialogs.shown);
    return r;
}

bool sameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string_view line = bytes.substr(0, kMaxLineLength);
    for (char letter : {'X', 'Y', 'Z'})
        (void)Kdob(line, letter);

    const ContourReadOptions options[] = {
        {"В первом файле было убрано ", std::string("Сформированы массивы  XYZ  из наружного контура -  в нём имеется "),
         32031, true},
        {"Во втором файле было убрано ", std::nullopt, INT32_MAX, false},
    };
    // The same text with CR LF line ends, where it has none of its own.
    std::string crlf;
    const bool lfOnly = bytes.find('\r') == std::string_view::npos && bytes.find('\n') != std::string_view::npos;
    if (lfOnly) {
        crlf.reserve(bytes.size() * 2);
        for (const char c : bytes) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
    }
    for (const auto& o : options) {
        const Read r = read(bytes, o);
        if (r.outcome == ReadOutcome::Read) {
            const Contour& contour = r.contour;
            if (contour.count < 1 || static_cast<std::size_t>(contour.count) != contour.X.size()
                || contour.X.size() != contour.Y.size() || contour.Y.size() != contour.Z.size())
                fuzzCheckFailed("a read contour is whole", __FILE__, __LINE__);
            for (std::size_t i = 0; i < contour.X.size(); ++i)
                FUZZ_CHECK(std::isfinite(contour.X[i]) && std::isfinite(contour.Y[i]) && std::isfinite(contour.Z[i]));
            FUZZ_CHECK(r.pointLines.size() == contour.X.size());
            for (std::size_t i = 0; i < r.pointLines.size(); ++i) {
                FUZZ_CHECK(r.pointLines[i] >= 1 && r.pointLines[i] <= size + 1);
                FUZZ_CHECK(i == 0 || r.pointLines[i] > r.pointLines[i - 1]);
            }
        }
        if (lfOnly) {
            const Read w = read(crlf, o);
            FUZZ_CHECK(w.outcome == r.outcome);
            FUZZ_CHECK(w.shown == r.shown);
            FUZZ_CHECK(w.lines.size() == r.lines.size());
            for (std::size_t i = 0; i < r.lines.size(); ++i)
                FUZZ_CHECK(w.lines[i] == r.lines[i]);
            FUZZ_CHECK(w.contour.count == r.contour.count);
            FUZZ_CHECK(sameValues(w.contour.X, r.contour.X) && sameValues(w.contour.Y, r.contour.Y)
                       && sameValues(w.contour.Z, r.contour.Z));
            FUZZ_CHECK(w.pointLines == r.pointLines);
        }
    }
    return 0;
}
