// The figures of a file as Russian text lines.

#include "figurestext.h"

#include "numtext.h"
#include "viewermessages.h"

#include <cmath>
#include <cstdlib>

namespace {

using figuresdetail::addSaturated;

/// The extents along one axis: "от -5,000 до 5,000 мм, размер 10,000 мм".
std::string extentText(const FileFigures& f, int axis)
{
    // Without a point there are no limits to format, so the line carries a notice instead of
    // numbers.
    if (!f.anyPoint)
        return vmsg::kFigNoExtents;
    const std::int64_t lo = mmThousandths(f.min[axis]), hi = mmThousandths(f.max[axis]);
    // The size is the difference of the two rounded limits, so the three printed numbers agree
    // with each other: limits 0.0004 and 1.0006 print as 0,000 and 1,001 with size 1,001, although
    // the exact 1.0002 alone would round to 1,000.
    return vmsg::kFigFrom + thousandthsText(lo) + vmsg::kFigTo + thousandthsText(hi) + vmsg::kFigSize
           + thousandthsText(hi - lo) + vmsg::kMillimetres;
}

} // namespace

std::string thousandthsText(std::int64_t v, char separator)
{
    // The magnitude as unsigned, so that the smallest int64 has one too.
    const bool negative = v < 0;
    const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    const std::uint64_t frac = m % 1000;
    std::string text;
    // The sign is written on its own because the whole part can be 0 and would lose it: -5 gives m
    // / 1000 = 0 and must still read "-0,005".
    if (negative)
        text.push_back('-');
    text.append(std::to_string(m / 1000)).push_back(separator);
    // The three digits are taken one by one to keep leading zeros: 40007 has frac 7 and ends in
    // "007".
    text.push_back(static_cast<char>('0' + frac / 100));
    text.push_back(static_cast<char>('0' + frac / 10 % 10));
    text.push_back(static_cast<char>('0' + frac % 10));
    return text;
}

std::int64_t mmThousandths(double mm)
{
    const double t = std::round(mm * 1000);
    // NaN has to leave here: it would pass both range tests below, and converting it to an integer
    // is undefined.
    if (!std::isfinite(t))
        return 0;
    // 9.2e18 lies just under 2^63 (about 9.223e18), so whatever passes both tests fits the cast.
    if (t >= 9.2e18)
        return INT64_MAX;
    if (t <= -9.2e18)
        return INT64_MIN;
    return static_cast<std::int64_t>(t);
}

std::int64_t nmThousandths(std::int64_t nm)
{
    // Halves away from zero, without overflow at the ends of the range.
    const std::int64_t q = nm / 1000, r = nm % 1000;
    // Division truncates towards zero, so r has the sign of nm: -1500 gives q = -1, r = -500 and
    // the result -2, while 1499 gives 1.
    if (r >= 500)
        return q + 1;
    if (r <= -500)
        return q - 1;
    return q;
}

std::string mmText(double mm) { return thousandthsText(mmThousandths(mm)); }

std::string nmText(std::int64_t nm) { return thousandthsText(nmThousandths(nm)); }

std::string durationText(std::int64_t ns)
{
    if (ns < 0)
        ns = 0;
    // Rounding by the remainder avoids adding half a second to ns, which could overflow near the
    // top of the range. Rounding before the split lets 59.6 s become 0:01:00, not 0:00:60.
    const std::int64_t seconds = ns / 1000000000 + (ns % 1000000000 >= 500000000 ? 1 : 0);
    // 43500 seconds give h = 12, m = 725 % 60 = 5 and s = 0, shown as "12:05:00".
    const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    std::string text = std::to_string(h);
    for (const std::int64_t v : {m, s}) {
        text.push_back(':');
        text.push_back(static_cast<char>('0' + v / 10));
        text.push_back(static_cast<char>('0' + v % 10));
    }
    return text;
}

std::int64_t rapidTimeNs(const FileFigures& f, double rapidRate)
{
    // The negated comparison also turns away a NaN rate.
    if (!(rapidRate > 0) || !std::isfinite(rapidRate))
        return 0;
    // nm / 1e6 mm at rapidRate mm/min: nm * 60e9 / (1e6 * rate) nanoseconds.
    const double t = std::round(static_cast<double>(f.rapidNm) * 6e4 / rapidRate);
    // A tiny rate can push the quotient beyond int64, so it is capped before the cast.
    if (!(t < 9.2e18))
        return INT64_MAX;
    return t > 0 ? static_cast<std::int64_t>(t) : 0;
}

std::int64_t totalTimeNs(const FileFigures& f, double rapidRate)
{
    // The rapid time may already be INT64_MAX, and a plain sum would then overflow.
    return addSaturated(f.feedTimeNs, rapidTimeNs(f, rapidRate));
}

std::vector<FigureLine> figureLines(const FileFigures& f, int file, const std::string& path, std::int64_t lines,
                                    std::int64_t points, double rapidRate)
{
    std::vector<FigureLine> out;
    out.push_back({vmsg::kFigFile + std::to_string(file), path});
    out.push_back({vmsg::kFigLines, std::to_string(lines)});
    out.push_back({vmsg::kFigPoints, std::to_string(points)});
    static const char* const axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a)
        out.push_back({axes[a], extentText(f, a)});
    const std::string mm = vmsg::kMillimetres;
    // Outside G-code the feed length stands for the whole path, and no time lines follow.
    if (!f.gcode) {
        out.push_back({vmsg::kFigPath, nmText(f.feedNm) + mm});
        return out;
    }
    out.push_back({vmsg::kFigFeedLength, nmText(f.feedNm) + mm});
    out.push_back({vmsg::kFigRapidLength, nmText(f.rapidNm) + mm});
    out.push_back({vmsg::kFigFeedTime, durationText(f.feedTimeNs)});
    out.push_back({vmsg::kFigRapidTime1 + numberText(rapidRate) + vmsg::kFigRapidTime2,
                   durationText(rapidTimeNs(f, rapidRate))});
    out.push_back({vmsg::kFigTotalTime, durationText(totalTimeNs(f, rapidRate))});
    // Either value alone brings the line up, so a noted line number is shown even when its length
    // is 0.
    if (f.untimedFirstLine != 0 || f.untimedFeedNm != 0)
        out.push_back({vmsg::kFigUntimed,
                       nmText(f.untimedFeedNm) + vmsg::kFigUntimedLine + std::to_string(f.untimedFirstLine)});
    if (f.perRevolutionFirstLine != 0 || f.perRevolutionNm != 0)
        out.push_back({vmsg::kFigPerRevolution, nmText(f.perRevolutionNm) + vmsg::kFigUntimedLine
                                                    + std::to_string(f.perRevolutionFirstLine)});
    return out;
}

std::string figuresText(const std::vector<FigureLine>& lines)
{
    std::string text;
    for (const FigureLine& l : lines)
        text.append(l.name).append(vmsg::kFiguresJoin).append(l.value).append(1, '\n');
    return text;
}
