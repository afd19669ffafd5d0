// The read of a program with parameters, expressions or O-word control: its
// lines run on the calling thread in the order the control lines send them
// (subroutine calls, loops, branches), each worked out from the parameters
// as they stand when it runs.

#include "gcoderead.h"

#include "gcodemacro.h"
#include "largepages.h"
#include "readermessages.h"
#include "viewermessages.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <new>

namespace gcode::detail {

namespace {

/// Calls within calls at most; a deeper call is not made.
constexpr std::size_t kDeepestCall = 100;
constexpr std::int64_t kNone = -1;

/// Where a control line leads: for each line, its control (or none) and
/// the lines it is matched with.
struct Flow {
    /// -1: not a control line.
    std::vector<std::int32_t> control;
    std::vector<ControlLine> controls;
    /// Of each control: sub, endsub, while, endwhile, repeat, endrepeat,
    /// do: the line at the other end; if, elseif, else: the next branch
    /// (elseif, else or endif); break, continue: the line opening its loop.
    std::vector<std::int64_t> other;
    /// Of if, elseif and else: the endif.
    std::vector<std::int64_t> end;
    /// Of a while: whether it ends a do loop.
    std::vector<bool> endsDo;
    std::map<std::string, std::size_t> subs;
    /// The line of each program number, the first one given, for M98.
    std::map<std::uint64_t, std::size_t> numbered;

    const ControlLine& at(std::size_t line) const { return controls[static_cast<std::size_t>(control[line])]; }
};

/// The structure of the control lines: each opened with its end, by name.
/// A line that matches nothing keeps kNone, and is noted when it runs.
Flow matchControls(const std::vector<std::string_view>& text)
{
    Flow f;
    f.control.assign(text.size(), -1);
    struct Open {
        std::size_t line;
        std::size_t lastBranch;
    };
    std::vector<Open> open;
    ControlLine c;
    // The innermost open line of the name whose control is one of those
    // accepted; kNone when there is none.
    const auto find = [&](const std::string& name, std::initializer_list<Control> accepted) -> std::int64_t {
        for (std::size_t k = open.size(); k-- > 0;) {
            const ControlLine& o = f.at(open[k].line);
            if (o.name == name && std::find(accepted.begin(), accepted.end(), o.control) != accepted.end())
                return static_cast<std::int64_t>(k);
        }
        return kNone;
    };
    for (std::size_t line = 0; line < text.size(); ++line) {
        if (std::uint64_t number = 0; readProgramNumber(text[line], number)) {
            f.numbered.emplace(number, line);
            continue;
        }
        if (!readControlLine(text[line], c))
            continue;
        f.control[line] = static_cast<std::int32_t>(f.controls.size());
        f.controls.push_back(c);
        f.other.push_back(kNone);
        f.end.push_back(kNone);
        f.endsDo.push_back(false);
        const std::size_t me = f.controls.size() - 1;
        const auto index = [&](std::size_t l) { return static_cast<std::size_t>(f.control[l]); };
        const auto close = [&](std::int64_t k) {
            const std::size_t opener = open[static_cast<std::size_t>(k)].line;
            f.other[index(opener)] = static_cast<std::int64_t>(line);
            f.other[me] = static_cast<std::int64_t>(opener);
            open.resize(static_cast<std::size_t>(k));
        };
        switch (c.control) {
        case Control::Sub:
            f.subs.emplace(c.name, line);
            open.push_back({line, line});
            break;
        case Control::Do: case Control::Repeat: case Control::If:
            open.push_back({line, line});
            break;
        case Control::While:
            if (!open.empty() && f.at(open.back().line).control == Control::Do && f.at(open.back().line).name == c.name) {
                f.endsDo[me] = true;
                close(static_cast<std::int64_t>(open.size() - 1));
            } else {
                open.push_back({line, line});
            }
            break;
        case Control::EndSub:
            if (const auto k = find(c.name, {Control::Sub}); k != kNone)
                close(k);
            break;
        case Control::EndWhile:
            if (const auto k = find(c.name, {Control::While}); k != kNone)
                close(k);
            break;
        case Control::EndRepeat:
            if (const auto k = find(c.name, {Control::Repeat}); k != kNone)
                close(k);
            break;
        case Control::ElseIf: case Control::Else: case Control::EndIf: {
            const auto k = find(c.name, {Control::If});
            if (k == kNone)
                break;
            Open& o = open[static_cast<std::size_t>(k)];
            f.other[index(o.lastBranch)] = static_cast<std::int64_t>(line);
            o.lastBranch = line;
            if (c.control != Control::EndIf)
                break;
            // Every branch of the if learns its end.
            for (std::size_t b = o.line; b != line; b = static_cast<std::size_t>(f.other[index(b)]))
                f.end[index(b)] = static_cast<std::int64_t>(line);
            open.resize(static_cast<std::size_t>(k));
            break;
        }
        case Control::Break: case Control::Continue:
            if (const auto k = find(c.name, {Control::While, Control::Do, Control::Repeat}); k != kNone)
                f.other[me] = static_cast<std::int64_t>(open[static_cast<std::size_t>(k)].line);
            break;
        case Control::Call: case Control::Return:
            break;
        }
    }
    return f;
}

/// What was noted line by line, put into the closing note in the order of
/// the lines however often and in whatever order they ran.
class RunNotes {
public:
    Notes& line() { return line_; }
    /// A note of a control line, which may speak of the lines of its branches.
    void meet(Unknown u, std::uint64_t number) { met_.emplace_back(number, static_cast<int>(u)); }
    /// The notes of the line that ran, kept.
    void lineDone(std::uint64_t number)
    {
        if (line_.empty())
            return;
        for (int u = 0; u < kUnknownKinds; ++u)
            if (line_.tally[u].lines != 0)
                met_.emplace_back(number, u);
        for (const int code : line_.codes)
            if (std::find(codes_.begin(), codes_.end(), code) == codes_.end())
                codes_.push_back(code);
        line_ = Notes();
    }
    void into(Notes& notes)
    {
        std::sort(met_.begin(), met_.end());
        met_.erase(std::unique(met_.begin(), met_.end()), met_.end());
        for (const auto& [number, u] : met_)
            notes.meet(static_cast<Unknown>(u), number);
        for (const int code : codes_)
            if (notes.codes.size() < 4 * kNamedCodes)
                notes.codes.push_back(code);
    }

private:
    Notes line_;
    std::vector<std::pair<std::uint64_t, int>> met_;
    std::vector<int> codes_;
};

/// The lines run, from the first on.
class Run {
public:
    Run(const std::vector<std::string_view>& text, const Flow& flow, RunNotes& notes)
        : text_(text), flow_(flow), notes_(notes), evaluator_(params_), repeats_(1)
    {
        // A program that opens with a % line ends at the next one.
        const auto first = std::find_if(text_.begin(), text_.end(), [](std::string_view t) { return !t.empty(); });
        if (first != text_.end() && first->front() == '%')
            opening_ = static_cast<std::size_t>(first - text_.begin());
        params_.setNamed("_value", 0);
        params_.setNamed("_value_returned", 0);
    }

    /// Runs the program into the sink; false when it ran more lines than most.
    template <class Sink>
    bool run(Sink& sink, std::uint64_t most)
    {
        ModalState st;
        evaluator_.setState(&st);
        Block block;
        std::size_t pc = 0;
        std::uint64_t ran = 0;
        while (pc < text_.size()) {
            if (++ran > most)
                return false;
            const std::string_view t = text_[pc];
            const auto number = static_cast<std::uint32_t>(pc + 1);
            if (t.empty()) {
                ++pc;
                continue;
            }
            if (flow_.control[pc] >= 0) {
                pc = control(pc, number);
                notes_.lineDone(number);
                continue;
            }
            Notes& notes = notes_.line();
            if (scanUsualLine(t, number, block, notes))
                fillCodedValues(block);
            else
                scanLineFully(t, number, block, notes, &evaluator_);
            evaluator_.finishLine();
            if (evaluator_.takeSystemRead())
                notes.meet(Unknown::Variables, number);
            block.closes = opening_ != kNoLine && pc > opening_ && t.front() == '%';
            // M98's P and L, and M99's P, are not the move's.
            const SubprogramWords sub = takeSubprogramWords(block);
            const bool going = block.idle() || step(st, block, sink);
            notes_.lineDone(number);
            if (!going)
                return true;
            // M99 outside a call ends the program, as M2 does.
            if (block.subprogram == kLeavesSubprogram && frames_.empty())
                st.ended = true;
            if (st.ended) {
                // The lines after an end in a subroutine may have run already.
                if (frames_.empty())
                    noteAfterEnd(pc + 1);
                return true;
            }
            if (block.subprogram == kCallsSubprogram)
                pc = callNumbered(pc, number, sub);
            else if (block.subprogram == kLeavesSubprogram)
                pc = leaveNumbered(pc, number);
            else
                ++pc;
        }
        return true;
    }

private:
    /// A call on the way: where the run goes back to, and for a subprogram
    /// called by M98, its program number's line and the runs of it left.
    struct Frame {
        std::size_t back = 0;
        bool numbered = false;
        std::size_t start = 0;
        double left = 0;
    };
    struct SubprogramWords {
        bool hasP = false, hasL = false;
        double p = 0, l = 0;
    };

    /// The P and L words of an M98 line (P of M99), taken out of its block.
    static SubprogramWords takeSubprogramWords(Block& b)
    {
        SubprogramWords w;
        if (b.subprogram == 0)
            return w;
        w.hasP = b.has(WP);
        w.p = b.value[WP];
        b.words &= static_cast<std::uint16_t>(~bit(WP));
        if (b.subprogram == kCallsSubprogram) {
            w.hasL = b.has(WL);
            w.l = b.value[WL];
            b.words &= static_cast<std::uint16_t>(~bit(WL));
        }
        return w;
    }

    /// M98: to the line after the program number P, L times (once without
    /// L, never for L0); a call that cannot be made is noted and passed.
    std::size_t callNumbered(std::size_t pc, std::uint32_t number, const SubprogramWords& w)
    {
        const bool wholeP = w.hasP && w.p >= 0 && w.p == std::floor(w.p) && w.p < 1e18;
        const bool wholeL = !w.hasL || (w.l >= 0 && w.l == std::floor(w.l));
        const auto line = wholeP ? flow_.numbered.find(static_cast<std::uint64_t>(w.p)) : flow_.numbered.end();
        if (line == flow_.numbered.end() || !wholeL || frames_.size() >= kDeepestCall) {
            notes_.meet(Unknown::Subprograms, number);
            return pc + 1;
        }
        const double times = w.hasL ? std::min(w.l, 1e18) : 1;
        if (times < 1)
            return pc + 1;
        frames_.push_back(Frame{pc + 1, true, line->second, times});
        repeats_.emplace_back();
        called_.insert(line->second);
        return line->second + 1;
    }

    /// M99 in a subprogram that M98 called: again from its start while runs
    /// are left, then back after the call.
    std::size_t leaveNumbered(std::size_t pc, std::uint32_t number)
    {
        Frame& f = frames_.back();
        if (!f.numbered) {
            broken(number);
            return pc + 1;
        }
        repeats_.back().clear();
        if (--f.left >= 1)
            return f.start + 1;
        const std::size_t back = f.back;
        frames_.pop_back();
        repeats_.pop_back();
        return back;
    }

    /// A value of a control line (a condition, a count, an argument) at i;
    /// false, noted, when it cannot be worked out.
    bool valueAt(std::string_view t, std::size_t& i, std::uint32_t number, double& v)
    {
        ValueError error;
        if (evaluator_.value(t, i, v, error))
            return true;
        notes_.meet(error == ValueError::Parameter ? Unknown::Variables : Unknown::Macros, number);
        return false;
    }
    /// The condition of a control line, false where it cannot be worked out.
    bool condition(std::size_t pc, std::uint32_t number)
    {
        std::size_t i = flow_.at(pc).rest;
        double v = 0;
        const bool holds = valueAt(text_[pc], i, number, v) && v != 0;
        if (evaluator_.takeSystemRead())
            notes_.meet(Unknown::Variables, number);
        return holds;
    }
    void broken(std::uint32_t number) { notes_.meet(Unknown::Macros, number); }

    /// The lines from line on that would have run, had the program not
    /// ended: all but the subroutines defined there and what does nothing.
    void noteAfterEnd(std::size_t line)
    {
        Block block;
        Notes ignored;
        // In a subprogram that M98 called, up to its M99.
        bool inCalled = false;
        for (std::size_t k = line; k < text_.size(); ++k) {
            const auto number = static_cast<std::uint32_t>(k + 1);
            if (called_.count(k) != 0)
                inCalled = true;
            if (inCalled) {
                scanLineFully(text_[k], number, block, ignored);
                inCalled = block.subprogram != kLeavesSubprogram;
                continue;
            }
            if (flow_.control[k] >= 0) {
                const std::size_t c = static_cast<std::size_t>(flow_.control[k]);
                if (flow_.controls[c].control == Control::Sub && flow_.other[c] != kNone)
                    k = static_cast<std::size_t>(flow_.other[c]);
                else
                    notes_.meet(Unknown::AfterEnd, number);
                continue;
            }
            if (text_[k].empty())
                continue;
            ignored = Notes();
            scanLineFully(text_[k], number, block, ignored);
            if (!block.idle() || ignored.macros)
                notes_.meet(Unknown::AfterEnd, number);
        }
    }
    std::size_t after(std::int64_t line) const { return static_cast<std::size_t>(line) + 1; }

    /// The line a control line sends the run to.
    std::size_t control(std::size_t pc, std::uint32_t number)
    {
        const std::size_t k = static_cast<std::size_t>(flow_.control[pc]);
        const ControlLine& c = flow_.controls[k];
        const std::int64_t other = flow_.other[k];
        switch (c.control) {
        case Control::Sub:
            // A definition is passed over where the run meets it; one
            // without its end is drawn as written.
            if (other == kNone) {
                broken(number);
                return pc + 1;
            }
            return after(other);
        case Control::EndSub: case Control::Return:
            return leave(pc, number);
        case Control::Call:
            return call(pc, number);
        case Control::While:
            if (other == kNone) {
                broken(number);
                return pc + 1;
            }
            if (flow_.endsDo[k])
                return condition(pc, number) ? after(other) : pc + 1;
            return condition(pc, number) ? pc + 1 : after(other);
        case Control::EndWhile:
            if (other == kNone) {
                broken(number);
                return pc + 1;
            }
            return static_cast<std::size_t>(other);
        case Control::Do:
            if (other == kNone)
                broken(number);
            return pc + 1;
        case Control::If:
            return branch(pc, number);
        case Control::ElseIf: case Control::Else:
            // Reached from the branch before it, which ran: on past the endif.
            if (flow_.end[k] == kNone) {
                broken(number);
                return pc + 1;
            }
            return after(flow_.end[k]);
        case Control::EndIf:
            return pc + 1;
        case Control::Repeat:
            return repeat(pc, number);
        case Control::EndRepeat:
            return endRepeat(pc, number);
        case Control::Break: case Control::Continue:
            return leaveLoop(pc, number);
        }
        return pc + 1;
    }

    /// From an if: the first branch whose condition holds, or past the endif.
    std::size_t branch(std::size_t pc, std::uint32_t number)
    {
        for (std::size_t b = pc;;) {
            const std::size_t k = static_cast<std::size_t>(flow_.control[b]);
            const Control c = flow_.controls[k].control;
            if (c == Control::EndIf)
                return b + 1;
            if (flow_.end[k] == kNone) {
                broken(number);
                return pc + 1;
            }
            if (c == Control::Else)
                return b + 1;
            if (condition(b, static_cast<std::uint32_t>(b + 1)))
                return b + 1;
            b = static_cast<std::size_t>(flow_.other[k]);
        }
    }

    std::size_t repeat(std::size_t pc, std::uint32_t number)
    {
        const std::size_t k = static_cast<std::size_t>(flow_.control[pc]);
        if (flow_.other[k] == kNone) {
            broken(number);
            return pc + 1;
        }
        std::size_t i = flow_.controls[k].rest;
        double n = 0;
        if (!valueAt(text_[pc], i, number, n))
            n = 0;
        if (n < 1)
            return after(flow_.other[k]);
        repeats_.back()[pc] = std::min(n, 1e18);
        return pc + 1;
    }

    std::size_t endRepeat(std::size_t pc, std::uint32_t number)
    {
        const std::int64_t opener = flow_.other[static_cast<std::size_t>(flow_.control[pc])];
        if (opener == kNone) {
            broken(number);
            return pc + 1;
        }
        auto& counts = repeats_.back();
        const auto it = counts.find(static_cast<std::size_t>(opener));
        if (it == counts.end() || --it->second < 1) {
            if (it != counts.end())
                counts.erase(it);
            return pc + 1;
        }
        return after(opener);
    }

    /// Break: past the end of its loop; continue: to where the loop decides.
    std::size_t leaveLoop(std::size_t pc, std::uint32_t number)
    {
        const std::size_t k = static_cast<std::size_t>(flow_.control[pc]);
        const std::int64_t opener = flow_.other[k];
        if (opener == kNone) {
            broken(number);
            return pc + 1;
        }
        const std::size_t ok = static_cast<std::size_t>(flow_.control[static_cast<std::size_t>(opener)]);
        const std::int64_t closer = flow_.other[ok];
        if (closer == kNone) {
            broken(number);
            return pc + 1;
        }
        if (flow_.controls[k].control == Control::Break) {
            repeats_.back().erase(static_cast<std::size_t>(opener));
            return after(closer);
        }
        // Continue: a while loop decides at its top, a do loop and a repeat
        // at their end.
        return flow_.controls[ok].control == Control::While ? static_cast<std::size_t>(opener)
                                                             : static_cast<std::size_t>(closer);
    }

    std::size_t call(std::size_t pc, std::uint32_t number)
    {
        const ControlLine& c = flow_.at(pc);
        const auto sub = flow_.subs.find(c.name);
        if (sub == flow_.subs.end() || flow_.other[static_cast<std::size_t>(flow_.control[sub->second])] == kNone
            || frames_.size() >= kDeepestCall) {
            notes_.meet(Unknown::Subprograms, number);
            return pc + 1;
        }
        // The arguments, each a value in brackets (or a number, a parameter).
        std::vector<double> args;
        const std::string_view t = text_[pc];
        for (std::size_t i = c.rest; args.size() < kCallParameters;) {
            while (i < t.size() && isBlank(t[i]))
                ++i;
            if (i >= t.size() || t[i] == '(' || t[i] == ';')
                break;
            double v = 0;
            if (!valueAt(t, i, number, v))
                return pc + 1;
            args.push_back(v);
        }
        if (evaluator_.takeSystemRead())
            notes_.meet(Unknown::Variables, number);
        params_.enterCall(args);
        frames_.push_back(Frame{pc + 1});
        repeats_.emplace_back();
        return sub->second + 1;
    }

    /// Endsub or return: back after the call, the value (if any) in #<_value>.
    std::size_t leave(std::size_t pc, std::uint32_t number)
    {
        if (frames_.empty() || frames_.back().numbered) {
            broken(number);
            return pc + 1;
        }
        const std::string_view t = text_[pc];
        std::size_t i = flow_.at(pc).rest;
        while (i < t.size() && isBlank(t[i]))
            ++i;
        // The value returned, 0 for none.
        double v = 0;
        const bool given = i < t.size() && t[i] == '[' && valueAt(t, i, number, v);
        params_.setNamed("_value", given ? v : 0.0);
        params_.setNamed("_value_returned", given ? 1.0 : 0.0);
        params_.leaveCall();
        const std::size_t back = frames_.back().back;
        frames_.pop_back();
        repeats_.pop_back();
        return back;
    }

    const std::vector<std::string_view>& text_;
    const Flow& flow_;
    RunNotes& notes_;
    Parameters params_;
    Evaluator evaluator_;
    static constexpr std::size_t kNoLine = ~std::size_t(0);
    /// The line of the opening %, if the program opens so.
    std::size_t opening_ = kNoLine;
    std::vector<Frame> frames_;
    /// The program numbers' lines that M98 called.
    std::set<std::size_t> called_;
    /// The counts left of the repeats running, call by call.
    std::vector<std::map<std::size_t, double>> repeats_;
};

} // namespace

ReadOutcome readRunning(Dialogs& dialogs, const std::string& path, std::string_view bytes, LineSplit split,
                        std::uint64_t lineTotal, std::uint64_t keptTotal, const ReadSettings& settings,
                        KeptLines& lines, Contour& contour, std::vector<std::uint32_t>& pointLines,
                        std::vector<std::uint8_t>& kinds, FileFigures* figures)
{
    ReadResult r;
    r.lines.index.crlf = split.crlf;
    r.lines.index.lines = lineTotal;
    r.lines.index.size = bytes.size();
    r.lines.count = static_cast<std::int64_t>(keptTotal);
    std::vector<std::string_view> text;
    text.reserve(static_cast<std::size_t>(lineTotal));
    LineCursor cursor(bytes, split);
    for (std::string_view line; cursor.next(line);) {
        if (text.size() % LineIndex::kStep == 0)
            r.lines.index.starts.push_back(cursor.lineStart());
        text.push_back(trimmed(line));
        if (!text.back().empty() && r.lines.first.size() < settings.keepText)
            r.lines.first.push_back(text.back());
    }
    const Flow flow = matchControls(text);
    RunNotes notes;
    VectorPoints out{r.points, r.pointLines, r.kinds};
    FreshArcs arcs{notes.line()};
    EmitSink<VectorPoints, FreshArcs> sink{out, arcs, figures ? &r.figures : nullptr, Failure()};
    Run run(text, flow, notes);
    if (!run.run(sink, settings.mostRunLines))
        return refuse(dialogs,
                      vmsg::kEndlessProgram1 + std::to_string(settings.mostRunLines) + vmsg::kEndlessProgram2 + path);
    sink.finish();
    r.failure = sink.failure;
    notes.into(r.notes);
    return finishRead(dialogs, path, r, lines, contour, pointLines, kinds, figures);
}

} // namespace gcode::detail
