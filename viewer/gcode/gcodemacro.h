#pragma once

// Parameters, expressions and O-word control lines of a program: the values
// of # words and [ ] expressions as the controller works them out, and the
// lines that call subroutines, loop and branch, for the executing read.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gcode::detail {

struct ModalState;

/// Numbered parameters #1 to #5601; from #5001 on they are the controller's
/// own (offsets, positions, probing), which the viewer does not follow.
inline constexpr int kLastParameter = 5601;
inline constexpr int kLastUserParameter = 5000;
/// #1 to #30 are a subroutine's own: its arguments, put back after it.
inline constexpr int kCallParameters = 30;

/// The parameters of a program as it runs: numbered ones (0 until set),
/// named ones (#<_name> global, #<name> local to the subroutine call or
/// the main program), and what a subroutine call saves.
class Parameters {
public:
    Parameters() : numbered_(kLastParameter + 1, 0.0), frames_(1) {}

    /// Parameter n (1 to kLastParameter).
    double numbered(int n) const { return numbered_[static_cast<std::size_t>(n)]; }
    void setNumbered(int n, double v) { numbered_[static_cast<std::size_t>(n)] = v; }
    /// A named parameter (lower case, no blanks); false when never set.
    bool named(const std::string& name, double& v) const;
    void setNamed(const std::string& name, double v);

    /// A subroutine call: #1 to #30 saved and set to the arguments (the
    /// others 0), its own named parameters empty.
    void enterCall(const std::vector<double>& args);
    /// The end of a call: #1 to #30 and the caller's named parameters back.
    void leaveCall();
    /// Calls entered and not left.
    std::size_t callDepth() const { return frames_.size() - 1; }

private:
    struct Frame {
        double saved[kCallParameters] = {};
        std::map<std::string, double> locals;
    };
    std::vector<double> numbered_;
    std::map<std::string, double> globals_;
    std::vector<Frame> frames_;
};

/// Why a value could not be worked out.
enum class ValueError : std::uint8_t {
    None,
    Parameter,  ///< an unset named parameter, a number out of range
    Expression, ///< a form not understood, a division by zero, a root of a negative
};

/// Where an assignment on a line goes: parameter n, or the named one.
struct ParameterRef {
    int number = 0;
    std::string name;
};

/// Works out the values of a line's words and statements from the
/// parameters; the assignments of the line wait until it has been read, as
/// the controller makes them.
class Evaluator {
public:
    explicit Evaluator(Parameters& p) : params_(p) {}

    /// A real value at s[i]: a number, a parameter (#12, #<depth>), an
    /// expression in brackets, a function of one ([ABS[-2]]), or a sign
    /// before any of them. On success i is past it; on failure past the
    /// token it began, and error says why.
    bool value(std::string_view s, std::size_t& i, double& v, ValueError& error);
    /// An assignment at s[i] == '#' (#1 = 2, #<x> = [#1 * 2]), kept until
    /// the line is read; false (i past it) when it cannot be read.
    bool assignment(std::string_view s, std::size_t& i, ValueError& error);
    /// The assignments of the line made, in their order.
    void finishLine();
    /// Whether a parameter of the controller's own (above #5000) was read
    /// since the last call.
    bool takeSystemRead()
    {
        const bool r = systemRead_;
        systemRead_ = false;
        return r;
    }
    Parameters& parameters() { return params_; }
    /// The state the line starts from, for the parameters that tell it
    /// (#5220, #5420-#5422, #<_x>, #<_metric> and the like); none: unset.
    void setState(const ModalState* state) { state_ = state; }

private:
    friend class ExpressionReader;
    /// The value of a parameter the state tells; false for the others.
    bool stateValue(int number, const std::string& name, double& v) const;
    const ModalState* state_ = nullptr;
    Parameters& params_;
    std::vector<std::pair<ParameterRef, double>> pending_;
    bool systemRead_ = false;
};

/// The keyword of an O-word control line.
enum class Control : std::uint8_t {
    Sub, EndSub, Call, Return, While, EndWhile, Do, If, ElseIf, Else, EndIf, Repeat, EndRepeat, Break, Continue,
};

/// An O-word control line: its name (o100 and o<name> alike: the digits
/// without leading zeros, or the name in lower case without blanks), its
/// keyword and where the rest of the line (arguments, condition) starts.
struct ControlLine {
    std::string name;
    Control control = Control::Sub;
    std::size_t rest = 0;
};

/// Reads a (trimmed) line as an O-word control line: false for any other
/// line, a program number (O1000) among them.
bool readControlLine(std::string_view line, ControlLine& out);

/// Reads a (trimmed) line that begins with a program number (O1000, after
/// an N word if any), as M98 calls it: false for an O-word control line or
/// any other line.
bool readProgramNumber(std::string_view line, std::uint64_t& number);

} // namespace gcode::detail
