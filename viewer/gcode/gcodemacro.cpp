// Parameters, expressions and O-word control lines, worked out as the
// controller works them out.

#include "gcodemacro.h"

#include "gcodemodal.h"
#include "gcodescan.h"

#include <cmath>
#include <numbers>

namespace gcode::detail {

// Turns the text of a program line into values, queued assignments and control keywords.
// Evaluator::value and Evaluator::assignment each run an ExpressionReader over the line; it
// descends recursively and looks a parameter up in the modal state first, then in Parameters.
// Assignments wait in a queue, so values on the same line still see the old parameters until
// finishLine stores the new ones. Parameters keeps a frame for the main program and one for each
// open subroutine call, so enterCall and leaveCall have to pair up. After a failure the caller's
// index is moved past the text that could be recognised.
bool Parameters::named(const std::string& name, double& v) const
{
    // A leading underscore picks the global map; other names are looked up in the innermost frame
    // alone, so a subroutine does not see its caller's local names. The empty test must come
    // before name[0].
    const auto& in = !name.empty() && name[0] == '_' ? globals_ : frames_.back().locals;
    const auto it = in.find(name);
    if (it == in.end())
        return false;
    v = it->second;
    return true;
}

// Uses the same split as named(), so a name is found again where it was put. A local name set
// inside a call disappears with that call's frame.
void Parameters::setNamed(const std::string& name, double v)
{
    (!name.empty() && name[0] == '_' ? globals_ : frames_.back().locals)[name] = v;
}

void Parameters::enterCall(const std::vector<double>& args)
{
    Frame f;
    // Each old value is saved before its slot is overwritten. With two arguments, #1 and #2 take
    // them and #3 to #30 become 0; arguments beyond the thirtieth are ignored.
    for (int k = 0; k < kCallParameters; ++k) {
        f.saved[k] = numbered_[static_cast<std::size_t>(k + 1)];
        numbered_[static_cast<std::size_t>(k + 1)] = k < static_cast<int>(args.size()) ? args[static_cast<std::size_t>(k)] : 0.0;
    }
    frames_.push_back(std::move(f));
}

void Parameters::leaveCall()
{
    // The first frame belongs to the main program and has to stay, because named() and setNamed()
    // use frames_.back() unchecked. A return without a call therefore changes nothing.
    if (frames_.size() < 2)
        return;
    // The saved values live in the frame itself, so they are copied back before it is popped.
    // Results a subroutine leaves in #1 to #30 are lost here; those in #31 and up or in global
    // names remain.
    for (int k = 0; k < kCallParameters; ++k)
        numbered_[static_cast<std::size_t>(k + 1)] = frames_.back().saved[k];
    frames_.pop_back();
}

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Whether the letters of word (lower case) stand at s[i], in any case.
bool lettersAt(std::string_view s, std::size_t i, std::string_view word)
{
    // The subtraction is unsigned, so i must not be beyond s.size(); a larger i would wrap round
    // and let the loop read outside the text.
    if (s.size() - i < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (lower(s[i + k]) != word[k])
            return false;
    return true;
}

void skipBlanks(std::string_view s, std::size_t& i)
{
    while (i < s.size() && isBlank(s[i]))
        ++i;
}

/// Past the bracket that closes the one at s[i].
std::size_t pastBrackets(std::string_view s, std::size_t i)
{
    // Counts nesting, so for "[1+[2]]*3" the result is the index of '*'. Brackets that are not
    // closed take the rest of the line.
    int depth = 0;
    for (; i < s.size(); ++i) {
        if (s[i] == '[')
            ++depth;
        else if (s[i] == ']' && --depth == 0)
            return i + 1;
    }
    return s.size();
}

void skipSignsAndBlanks(std::string_view s, std::size_t& i)
{
    while (i < s.size() && (s[i] == '-' || s[i] == '+' || isBlank(s[i])))
        ++i;
}

/// Past the value that starts at s[i], however it is written, readable or not.
std::size_t pastValue(std::string_view s, std::size_t i)
{
    // #, ##, #[...], -#1: signs, and the parameters named by parameters.
    for (skipSignsAndBlanks(s, i); i < s.size() && s[i] == '#'; skipSignsAndBlanks(s, i)) {
        ++i;
        skipBlanks(s, i);
        if (i < s.size() && s[i] == '<') {
            const std::size_t close = s.find('>', i);
            return close == std::string_view::npos ? s.size() : close + 1;
        }
    }
    if (i >= s.size())
        return i;
    if (s[i] == '[')
        return pastBrackets(s, i);
    if (isLetter(s[i])) {
        while (i < s.size() && isLetter(s[i]))
            ++i;
        skipBlanks(s, i);
        if (i < s.size() && s[i] == '[')
            i = pastBrackets(s, i);
        // j looks ahead while i stays put: the slash is taken only when a bracket follows it,
        // otherwise i remains just after the function's own bracket.
        std::size_t j = i;
        skipBlanks(s, j);
        if (j < s.size() && s[j] == '/') { // ATAN[y]/[x]
            ++j;
            skipBlanks(s, j);
            if (j < s.size() && s[j] == '[')
                i = pastBrackets(s, j);
        }
        return i;
    }
    // Commas and inner blanks are taken too, so a badly written number such as "1 000,5" is
    // skipped as one value instead of leaving pieces behind.
    while (i < s.size() && (isDigit(s[i]) || s[i] == '.' || s[i] == ',' || isBlank(s[i])))
        ++i;
    return i;
}

enum class Op : std::uint8_t { Power, Times, Divide, Mod, Plus, Minus, Eq, Ne, Gt, Ge, Lt, Le, And, Or, Xor };

// A higher number binds tighter. bracketed() compares these to decide which waiting operators to
// work out first; AND, OR and XOR share the lowest level.
int precedence(Op op)
{
    switch (op) {
    case Op::Power: return 6;
    case Op::Times: case Op::Divide: case Op::Mod: return 5;
    case Op::Plus: case Op::Minus: return 4;
    case Op::Eq: case Op::Ne: case Op::Gt: case Op::Ge: case Op::Lt: case Op::Le: return 3;
    default: return 2;
    }
}

/// Equal within this, as the controller compares with EQ and NE.
constexpr double kEqualWithin = 0.0001;
constexpr double kDegree = std::numbers::pi / 180.0;

/// left op right into left; false where it has no value.
bool apply(Op op, double& left, double right)
{
    switch (op) {
    // A negative base has a real power only for a whole exponent: -8 ** 2 is 64, while -8 ** 0.5
    // is refused.
    case Op::Power:
        if (left < 0 && std::floor(right) != right)
            return false;
        left = std::pow(left, right);
        break;
    case Op::Times: left = left * right; break;
    case Op::Divide:
        if (right == 0)
            return false;
        left = left / right;
        break;
    case Op::Mod:
        if (right == 0)
            return false;
        left = std::fmod(left, right);
        // fmod gives the remainder the sign of left, so it is lifted into the range from 0 to
        // |right|: -7 MOD 3 gives -1, then 2.
        if (left < 0)
            left = left + std::fabs(right);
        break;
    case Op::Plus: left = left + right; break;
    case Op::Minus: left = left - right; break;
    // Only EQ and NE allow a tolerance; the ordering operators compare exactly. With 1.00005 and
    // 1, both EQ and GT give 1.
    case Op::Eq: left = std::fabs(left - right) < kEqualWithin ? 1 : 0; break;
    case Op::Ne: left = std::fabs(left - right) < kEqualWithin ? 0 : 1; break;
    case Op::Gt: left = left > right ? 1 : 0; break;
    case Op::Ge: left = left >= right ? 1 : 0; break;
    case Op::Lt: left = left < right ? 1 : 0; break;
    case Op::Le: left = left <= right ? 1 : 0; break;
    case Op::And: left = (left == 0 || right == 0) ? 0 : 1; break;
    case Op::Or: left = (left != 0 || right != 0) ? 1 : 0; break;
    case Op::Xor: left = ((left == 0) != (right == 0)) ? 1 : 0; break;
    }
    // Catches what the cases above let through, such as 0 ** -1 or a product that overflows, so no
    // infinity or NaN goes on into the expression.
    return std::isfinite(left);
}

struct Function {
    std::string_view name;
    int id;
};
enum : int { kAbs, kAcos, kAsin, kAtan, kCos, kExists, kExp, kFix, kFup, kLn, kRound, kSin, kSqrt, kTan };
constexpr Function kFunctions[] = {
    {"abs", kAbs}, {"acos", kAcos}, {"asin", kAsin}, {"atan", kAtan}, {"cos", kCos}, {"exists", kExists},
    {"exp", kExp}, {"fix", kFix},   {"fup", kFup},   {"ln", kLn},     {"round", kRound}, {"sin", kSin},
    {"sqrt", kSqrt}, {"tan", kTan},
};

/// f of v into v; false where it has no value.
bool applyFunction(int f, double& v)
{
    switch (f) {
    case kAbs: v = std::fabs(v); break;
    case kAcos:
        if (v < -1 || v > 1)
            return false;
        v = std::acos(v) / kDegree;
        break;
    case kAsin:
        if (v < -1 || v > 1)
            return false;
        v = std::asin(v) / kDegree;
        break;
    case kCos: v = std::cos(v * kDegree); break;
    case kExp: v = std::exp(v); break;
    // Rounds down, not towards zero: FIX[-2.8] is -3 and FUP[-2.8] is -2.
    case kFix: v = std::floor(v); break;
    case kFup: v = std::ceil(v); break;
    case kLn:
        if (v <= 0)
            return false;
        v = std::log(v);
        break;
    // Halves go away from zero: 2.5 becomes trunc(3.0) = 3 and -2.5 becomes trunc(-3.0) = -3.
    case kRound: v = std::trunc(v + (v < 0 ? -0.5 : 0.5)); break;
    case kSin: v = std::sin(v * kDegree); break;
    case kSqrt:
        if (v < 0)
            return false;
        v = std::sqrt(v);
        break;
    case kTan: v = std::tan(v * kDegree); break;
    // ATAN and EXISTS have no case here because function() handles them itself: one needs a second
    // bracket, the other a parameter's name instead of a value.
    default: return false;
    }
    return std::isfinite(v);
}

} // namespace

/// Reads one value of a line from s[i] on.
class ExpressionReader {
public:
    ExpressionReader(std::string_view s, std::size_t i, Evaluator& e) : s_(s), i_(i), e_(e) {}

    std::size_t at() const { return i_; }
    ValueError error() const { return error_; }

    /// A real value: a number, a parameter, a bracketed expression, a
    /// function, a sign before one of them.
    bool real(double& v)
    {
        // Brackets, signs and parameter indexes all recurse through here, so this one count bounds
        // the stack a line can use. The early return leaves depth_ raised, which does no harm
        // since the failure ends the whole reading.
        if (++depth_ > kDeepest)
            return fail(ValueError::Expression);
        const bool ok = realHere(v);
        --depth_;
        return ok;
    }

    /// The place of a parameter, after its '#'.
    bool reference(ParameterRef& ref)
    {
        skipBlanks(s_, i_);
        if (i_ < s_.size() && s_[i_] == '<') {
            const std::size_t close = s_.find('>', i_);
            if (close == std::string_view::npos)
                return fail(ValueError::Parameter);
            ref.name.clear();
            // Names are stored in lower case without blanks, the form Parameters uses as its key,
            // so "#<My Var>" and "#<myvar>" are the same parameter.
            for (std::size_t k = i_ + 1; k < close; ++k)
                if (!isBlank(s_[k]))
                    ref.name.push_back(lower(s_[k]));
            i_ = close + 1;
            // A name made of blanks alone is refused, since an empty name is how a ParameterRef
            // says that it is numbered.
            return !ref.name.empty() || fail(ValueError::Parameter);
        }
        double n = 0;
        // Reads a single value, not an expression: in "[#1 + 2]" the index is 1 and the sum is
        // left to bracketed(). Because a value may itself be a parameter, "##1" takes its index
        // from #1.
        if (!real(n))
            return false;
        // A whole number, as the controller takes an index.
        const double whole = std::floor(n);
        // Absorbs small rounding errors in a computed index: 3.99995 becomes 4 and 3.00005 becomes
        // 3, while 3.5 is refused below.
        const double index = n - whole > 0.9999 ? std::ceil(n) : whole;
        if (n - whole > 0.0001 && n - whole <= 0.9999)
            return fail(ValueError::Parameter);
        // Written as a negated range test so that NaN is refused as well. It also keeps the
        // conversion to int and the later unchecked access to numbered_ within bounds.
        if (!(index >= 1 && index <= kLastParameter))
            return fail(ValueError::Parameter);
        ref.number = static_cast<int>(index);
        ref.name.clear();
        return true;
    }

private:
    static constexpr int kDeepest = 64;

    bool fail(ValueError e)
    {
        // The first error is kept, so the innermost cause survives when callers report a failure
        // of their own on the way out.
        if (error_ == ValueError::None)
            error_ = e;
        return false;
    }

    bool realHere(double& v)
    {
        skipBlanks(s_, i_);
        if (i_ >= s_.size())
            return fail(ValueError::Expression);
        const char c = s_[i_];
        if (c == '[')
            return bracketed(v);
        if (c == '#')
            return parameter(v);
        if (c == '-' || c == '+') {
            ++i_;
            // A sign applies to the one value after it, before any operator: [-2 ** 2] is (-2) **
            // 2 = 4.
            if (!real(v))
                return false;
            v = c == '-' ? -v : v;
            return true;
        }
        if (isLetter(c))
            return function(v);
        std::string scratch;
        if (!isDigit(c) && c != '.')
            return fail(ValueError::Expression);
        return readNumber(s_, i_, v, scratch) || fail(ValueError::Expression);
    }

    bool parameter(double& v)
    {
        ++i_; // '#'
        ParameterRef ref;
        if (!reference(ref))
            return false;
        // The state is asked first, so a position or mode it can tell wins over a value stored
        // under the same number or name.
        if (e_.stateValue(ref.number, ref.name, v))
            return true;
        // An unset named parameter is an error, whereas an unset numbered one reads as 0.
        if (!ref.name.empty())
            return e_.params_.named(ref.name, v) || fail(ValueError::Parameter);
        // Reached only when the state had no answer. The flag lets the caller learn, through
        // takeSystemRead(), that the result rests on a controller parameter that is not followed.
        if (ref.number > kLastUserParameter)
            e_.systemRead_ = true;
        v = e_.params_.numbered(ref.number);
        return true;
    }

    /// An expression from its '[' to its ']'.
    bool bracketed(double& result)
    {
        ++i_; // '['
        // values[0..count] are the operands read so far and ops[0..count-1] the operators waiting
        // between them. For [1 + 2 * 3], '*' binds tighter than '+', so both wait until ']'; then
        // 2 * 3 = 6 is worked out, and 1 + 6 = 7.
        double values[kDeepest];
        Op ops[kDeepest];
        int count = 0;
        if (!real(values[0]))
            return false;
        for (;;) {
            skipBlanks(s_, i_);
            if (i_ >= s_.size())
                return fail(ValueError::Expression);
            if (s_[i_] == ']') {
                ++i_;
                break;
            }
            Op op;
            if (!readOp(op))
                return fail(ValueError::Expression);
            // Working out equal precedence at once makes operators group from the left, powers
            // included: [2 ** 3 ** 2] is 8 ** 2 = 64. What still waits rises strictly in
            // precedence, so the stack stays short however long the expression is.
            while (count > 0 && precedence(ops[count - 1]) >= precedence(op)) {
                --count;
                if (!apply(ops[count], values[count], values[count + 1]))
                    return fail(ValueError::Expression);
            }
            if (count + 1 >= kDeepest)
                return fail(ValueError::Expression);
            ops[count] = op;
            if (!real(values[++count]))
                return false;
        }
        while (count > 0) {
            --count;
            if (!apply(ops[count], values[count], values[count + 1]))
                return fail(ValueError::Expression);
        }
        result = values[0];
        return true;
    }

    bool readOp(Op& op)
    {
        struct Named {
            std::string_view text;
            Op op;
        };
        // "**" must stand before "*", since the first match wins and "*" would otherwise take half
        // of a power sign.
        static constexpr Named kOps[] = {
            {"**", Op::Power}, {"*", Op::Times}, {"/", Op::Divide}, {"+", Op::Plus},  {"-", Op::Minus},
            {"mod", Op::Mod},  {"eq", Op::Eq},   {"ne", Op::Ne},    {"gt", Op::Gt},   {"ge", Op::Ge},
            {"lt", Op::Lt},    {"le", Op::Le},   {"and", Op::And},  {"or", Op::Or},   {"xor", Op::Xor},
        };
        for (const Named& n : kOps) {
            if (lettersAt(s_, i_, n.text)) {
                i_ += n.text.size();
                op = n.op;
                return true;
            }
        }
        return false;
    }

    bool function(double& v)
    {
        for (const Function& f : kFunctions) {
            if (!lettersAt(s_, i_, f.name))
                continue;
            std::size_t j = i_ + f.name.size();
            skipBlanks(s_, j);
            // A name counts only with its bracket behind it. i_ is moved to that '[' because
            // bracketed() and exists() both step over it without looking.
            if (j >= s_.size() || s_[j] != '[')
                continue;
            i_ = j;
            if (f.id == kExists)
                return exists(v);
            if (!bracketed(v))
                return false;
            if (f.id == kAtan)
                return atan(v);
            return applyFunction(f.id, v) || fail(ValueError::Expression);
        }
        return fail(ValueError::Expression);
    }

    /// ATAN[y]/[x], its [y] read.
    bool atan(double& v)
    {
        skipBlanks(s_, i_);
        if (i_ >= s_.size() || s_[i_] != '/')
            return fail(ValueError::Expression);
        ++i_;
        skipBlanks(s_, i_);
        double x = 0;
        if (i_ >= s_.size() || s_[i_] != '[' || !bracketed(x))
            return fail(ValueError::Expression);
        // Both signs count, so the angle covers all four quadrants: ATAN[1]/[-1] is 135 degrees,
        // not -45.
        v = std::atan2(v, x) / kDegree;
        return true;
    }

    /// EXISTS[#<name>]: 1 when the named parameter is set.
    bool exists(double& v)
    {
        ++i_; // '['
        skipBlanks(s_, i_);
        if (i_ >= s_.size() || s_[i_] != '#')
            return fail(ValueError::Expression);
        ++i_;
        ParameterRef ref;
        // Numbered parameters are refused here, as they have a value from the start and there is
        // nothing to ask.
        if (!reference(ref) || ref.name.empty())
            return fail(ValueError::Expression);
        skipBlanks(s_, i_);
        if (i_ >= s_.size() || s_[i_] != ']')
            return fail(ValueError::Expression);
        ++i_;
        double ignored = 0;
        v = e_.params_.named(ref.name, ignored) ? 1 : 0;
        return true;
    }

    std::string_view s_;
    std::size_t i_;
    Evaluator& e_;
    ValueError error_ = ValueError::None;
    int depth_ = 0;
};

bool Evaluator::value(std::string_view s, std::size_t& i, double& v, ValueError& error)
{
    ExpressionReader r(s, i, *this);
    // On success i moves just past the value; what follows it on the line is left to the caller.
    if (r.real(v) && std::isfinite(v)) {
        i = r.at();
        error = ValueError::None;
        return true;
    }
    error = r.error() == ValueError::None ? ValueError::Expression : r.error();
    // Takes whichever got further, the reader or the plain skip. A character that cannot start a
    // value, such as '*', leaves i where it was, so a caller looping over the line must step on by
    // itself.
    i = std::max(r.at(), pastValue(s, i));
    return false;
}

bool Evaluator::stateValue(int number, const std::string& name, double& v) const
{
    if (!state_)
        return false;
    const ModalState& st = *state_;
    // Where the tool is, in the program's units: in the coordinates in
    // force (offsets taken off), or in the machine's; radii in G7 too.
    const auto at = [&](int axis, bool machine) {
        // Positions are kept in millimetres; the origin is subtracted only while shifted is set
        // and the machine's own coordinate is not asked for. With pos 60.8, origin 10 and inches,
        // the result is 50.8 / 25.4 = 2.
        const double mm = machine || !st.shifted ? st.pos[axis] : st.pos[axis] - st.origin[axis];
        return st.inches ? mm / 25.4 : mm;
    };
    if (name.empty()) {
        if (number >= 5420 && number <= 5422)
            v = at(number - 5420, false);
        else if (number == 5220)
            v = st.system + 1;
        else
            return false;
        return true;
    }
    static const char* const kAxes[3] = {"_x", "_y", "_z"};
    static const char* const kMachineAxes[3] = {"_abs_x", "_abs_y", "_abs_z"};
    for (int a = 0; a < 3; ++a) {
        if (name == kAxes[a] || name == kMachineAxes[a]) {
            v = at(a, name == kMachineAxes[a]);
            return true;
        }
    }
    if (name == "_metric" || name == "_imperial")
        v = st.inches == (name == "_imperial") ? 1 : 0;
    else if (name == "_absolute" || name == "_incremental")
        v = st.incremental == (name == "_incremental") ? 1 : 0;
    else if (name == "_coord_system") // 540 ... 590, 591, 592, 593
        v = st.system < 6 ? 540 + 10 * st.system : 590 + (st.system - 5);
    else
        return false;
    return true;
}

bool Evaluator::assignment(std::string_view s, std::size_t& i, ValueError& error)
{
    const std::size_t from = i;
    ExpressionReader r(s, i + 1, *this);
    ParameterRef ref;
    error = ValueError::Parameter;
    if (!r.reference(ref)) {
        i = std::max(r.at(), pastValue(s, from));
        error = r.error();
        // Past the value it would have been given.
        std::size_t j = i;
        skipBlanks(s, j);
        // The target could not be read, but its value is skipped as well; otherwise the text after
        // '=' would be taken for further words of the line.
        if (j < s.size() && s[j] == '=')
            i = pastValue(s, j + 1);
        return false;
    }
    std::size_t j = r.at();
    skipBlanks(s, j);
    if (j >= s.size() || s[j] != '=') {
        // A parameter on its own, not an assignment.
        i = j;
        error = ValueError::Expression;
        return false;
    }
    ++j;
    double v = 0;
    // Evaluated now but stored later: in "#1=5 #2=#1", #2 receives the value #1 had before the
    // line.
    if (!value(s, j, v, error)) {
        i = j;
        return false;
    }
    i = j;
    pending_.emplace_back(std::move(ref), v);
    return true;
}

void Evaluator::finishLine()
{
    // Runs in line order, so the last of several assignments to one parameter stands. Local names
    // go to the frame that is innermost now, so this has to happen before a call is entered or
    // left for the line.
    for (auto& [ref, v] : pending_) {
        if (ref.name.empty())
            params_.setNumbered(ref.number, v);
        else
            params_.setNamed(ref.name, v);
    }
    pending_.clear();
}

namespace {

/// Past the blanks, a block-delete slash and an N word at the line's start.
std::size_t pastLineHead(std::string_view s)
{
    std::size_t i = 0;
    skipBlanks(s, i);
    if (i < s.size() && s[i] == '/')
        ++i;
    skipBlanks(s, i);
    if (i < s.size() && upper(s[i]) == 'N') {
        std::size_t j = i + 1;
        skipBlanks(s, j);
        // An N without a digit after it is not a line number, and i then stays on the N.
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && (isDigit(s[j]) || s[j] == '.'))
                ++j;
            i = j;
            skipBlanks(s, i);
        }
    }
    return i;
}

} // namespace

bool readProgramNumber(std::string_view s, std::uint64_t& number)
{
    std::size_t i = pastLineHead(s);
    if (i >= s.size() || upper(s[i]) != 'O')
        return false;
    ++i;
    skipBlanks(s, i);
    const std::size_t from = i;
    number = 0;
    // Stops once the number reaches ten digits, well within 64 bits. A digit still left over makes
    // the test below refuse the line instead of cutting the number short.
    for (; i < s.size() && isDigit(s[i]) && number < 1000000000; ++i)
        number = number * 10 + static_cast<unsigned>(s[i] - '0');
    if (i == from || (i < s.size() && isDigit(s[i])))
        return false;
    ControlLine control;
    // "O100 sub" begins just like a program number, so the line is accepted only if it does not
    // read as a control line.
    return !readControlLine(s, control);
}

bool readControlLine(std::string_view s, ControlLine& out)
{
    std::size_t i = pastLineHead(s);
    if (i >= s.size() || upper(s[i]) != 'O')
        return false;
    ++i;
    skipBlanks(s, i);
    out.name.clear();
    if (i < s.size() && s[i] == '<') {
        const std::size_t close = s.find('>', i);
        if (close == std::string_view::npos)
            return false;
        for (std::size_t k = i + 1; k < close; ++k)
            if (!isBlank(s[k]))
                out.name.push_back(lower(s[k]));
        if (out.name.empty())
            return false;
        i = close + 1;
    } else {
        bool any = false;
        for (; i < s.size() && isDigit(s[i]); ++i) {
            any = true;
            // Zeros are dropped until another digit has been stored, so "O0100" and "O100" both
            // give "100" and match as the same label.
            if (!out.name.empty() || s[i] != '0')
                out.name.push_back(s[i]);
        }
        if (!any)
            return false;
        // A label of zeros alone would otherwise end up with no name.
        if (out.name.empty())
            out.name.push_back('0');
    }
    skipBlanks(s, i);
    std::string word;
    // The whole run of letters is collected and compared as one word, so "endsub" is not taken for
    // a shorter keyword and "subx" matches none. In "o1 if[#1 GT 0]" the run ends at '[', which is
    // where rest points.
    for (; i < s.size() && isLetter(s[i]); ++i)
        word.push_back(lower(s[i]));
    struct Named {
        std::string_view text;
        Control control;
    };
    static constexpr Named kControls[] = {
        {"sub", Control::Sub},         {"endsub", Control::EndSub},     {"call", Control::Call},
        {"return", Control::Return},   {"while", Control::While},       {"endwhile", Control::EndWhile},
        {"do", Control::Do},           {"if", Control::If},             {"elseif", Control::ElseIf},
        {"else", Control::Else},       {"endif", Control::EndIf},       {"repeat", Control::Repeat},
        {"endrepeat", Control::EndRepeat}, {"break", Control::Break},   {"continue", Control::Continue},
    };
    for (const Named& n : kControls) {
        if (word == n.text) {
            out.control = n.control;
            out.rest = i;
            return true;
        }
    }
    return false;
}

} // namespace gcode::detail
