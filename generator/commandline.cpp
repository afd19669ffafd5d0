// Korvel without a window: the work steps run from the command line.
#include "commandline.h"

#include "dialogs.h"
#include "filewrite.h"
#include "korvelmessages.h"
#include "obrabotka.h"
#include "parameters.h"
#include "paramfile.h"
#include "readermessages.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <system_error>

namespace {

/// The options that set a parameter, in the order of the parameters.
constexpr std::array<const char*, ParObr::kCount> kValueOptions = {
    "--start-offset", "--end-offset", "--start-deflection", "--end-deflection", "--depth", "--step", "--max-step",
};

struct Arguments {
    bool help = false;
    std::optional<std::string> outer, inner, program, exportFile, params;
    std::array<std::optional<std::string>, ParObr::kCount> values;
};

/// Where the value of a named option goes; null for an unknown name.
std::optional<std::string>* slotOf(Arguments& a, std::string_view name)
{
    if (name == "--outer")
        return &a.outer;
    if (name == "--inner")
        return &a.inner;
    if (name == "--program")
        return &a.program;
    if (name == "--export")
        return &a.exportFile;
    if (name == "--params")
        return &a.params;
    for (int i = 0; i < ParObr::kCount; ++i)
        if (name == kValueOptions[i])
            return &a.values[i];
    return nullptr;
}

/// Parses the arguments; on a usage error returns its reason.
std::optional<std::string> parseArguments(const std::vector<std::string>& args, Arguments& a)
{
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg == "--help" || arg == "-h") {
            a.help = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        std::optional<std::string>* slot = slotOf(a, name);
        if (!slot)
            return msg::kCliUnknownOption + arg;
        if (!value) {
            if (k + 1 >= args.size() || args[k + 1].starts_with("--"))
                return msg::kCliMissingValue + name;
            value = args[++k];
        }
        if (value->empty())
            return msg::kCliMissingValue + name;
        if (slot->has_value())
            return msg::kCliRepeated + name;
        *slot = std::move(*value);
    }
    if (a.help)
        return std::nullopt;
    for (int i = 0; i < ParObr::kCount; ++i)
        if (a.values[i] && !parseLength(*a.values[i]))
            return msg::kCliBadNumber1 + kValueOptions[i] + msg::kCliBadNumber2 + *a.values[i];
    if (a.program == "-" && a.exportFile == "-")
        return msg::kCliBothStandardOutput;
    if (!a.outer)
        return msg::kCliMissingOption + "--outer";
    if (!a.inner)
        return msg::kCliMissingOption + "--inner";
    if (!a.program)
        return msg::kCliMissingOption + "--program";
    return std::nullopt;
}

/// Whether a box reports an error: the critical style, or a title that
/// names an error or a broken limit. Information for the user, the
/// warnings about parameter limits and the questions do not.
bool reportsError(MessageStyle style, const std::string& title)
{
    if (style == MessageStyle::Error)
        return true;
    for (const std::string* t : {&msg::kTitleFix, &msg::kTitleBadInput, &msg::kTitleBoundary, &msg::kTitleProgramFault,
                                 &msg::kTitleProgramFaultNoMark, &msg::kTitleErrorMessage, &msg::kTitleProgramError,
                                 &msg::kTitleBadWork, &msg::kTitleWriteFailed})
        if (title == *t)
            return true;
    return false;
}

/// The command-line dialogs, remembering whether an error was reported.
class CliDialogs : public CommandLineDialogs {
public:
    using CommandLineDialogs::CommandLineDialogs;
    bool errorShown = false;

    Answer message(const std::string& text, MessageStyle style, const std::string& title = {}) override
    {
        if (reportsError(style, title))
            errorShown = true;
        return CommandLineDialogs::message(text, style, title);
    }
};

} // namespace

std::optional<double> parseLength(std::string_view text)
{
    std::string number;
    std::size_t k = 0;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
        if (text[k] == '-')
            number.push_back('-');
        ++k;
    }
    bool digits = false;
    bool separator = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9') {
            digits = true;
            number.push_back(c);
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            number.push_back('.');
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                           std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Too large with a digit other than 0 before the separator, else too
        // small to tell from zero.
        bool large = false;
        for (char c : number) {
            if (c == '.')
                break;
            large = large || (c >= '1' && c <= '9');
        }
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
        if (number[0] == '-')
            value = -value;
    } else if (ec != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    return value + 0.0; // no negative zero
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Arguments a;
    if (const auto usageError = parseArguments(args, a)) {
        err << msg::kCliUsagePrefix << *usageError << '\n' << msg::kCliUsage;
        return kExitUsage;
    }
    if (a.help) {
        out << msg::kCliUsage << msg::kCliHelp;
        return kExitWritten;
    }

    CliDialogs dialogs(msg::kProgramName, err);
    Obrabotka obr;
    obr.standardOutput = &out;
    obr.exportSameAs = msg::kCliSameAsExport;

    // The files to be written are checked before anything is read or
    // written: no device or FIFO, none of the inputs, not one file twice.
    {
        WriteOptions inputs;
        for (const auto* in : {&a.outer, &a.inner, &a.params})
            if (*in)
                if (const auto id = identifyFile(**in))
                    inputs.inputs.push_back(*id);
        auto refuse = [&](const std::string& path, const std::string& reason) {
            dialogs.message(msg::kWriteFailed + path + msg::kWriteFailedReason + reason, MessageStyle::Error,
                            msg::kTitleWriteFailed);
            return kExitRefused;
        };
        for (const auto* output : {&a.exportFile, &a.program}) {
            if (!*output || **output == "-")
                continue;
            if (const auto refusal = outputRefusal(**output, inputs))
                return refuse(**output, *refusal);
        }
        if (a.exportFile && *a.exportFile != "-" && *a.program != "-" && sameFile(*a.exportFile, *a.program))
            return refuse(*a.program, msg::kCliSameAsExport + *a.exportFile);
    }

    // The defaults, then the parameter file, then the single options. A file
    // that cannot be read whole stops the run: a program from half-read
    // parameters would be worse than none.
    if (a.params) {
        bool sohrEnabled = true;
        const ParamLoad load = Загрузить_параметры(*a.params, obr.par, sohrEnabled, dialogs);
        if (load == ParamLoad::Missing)
            dialogs.message(msg::kCliParamsMissing + *a.params, MessageStyle::Plain);
        if (load != ParamLoad::Loaded)
            return kExitRefused;
        obr.keep(*a.params, readmsg::kSameAsInput);
    }
    for (int i = 0; i < ParObr::kCount; ++i) {
        if (!a.values[i])
            continue;
        const double value = *parseLength(*a.values[i]); // the syntax was checked with the arguments
        if (value < parameterLimit(i)) {
            dialogs.message(parameterLimitMessage(i), MessageStyle::Information, msg::kTitleUserWarning);
            return kExitRefused;
        }
        if (value > kMaxParameter) {
            dialogs.message(msg::kLimitMax, MessageStyle::Information, msg::kTitleUserWarning);
            return kExitRefused;
        }
        obr.par[i] = value;
    }

    dialogs.files = {*a.outer, *a.inner};
    if (a.exportFile)
        dialogs.files.push_back(*a.exportFile);
    dialogs.files.push_back(*a.program);
    dialogs.questionAnswer = a.exportFile ? Answer::Yes : Answer::No;

    obr.ShFno1(dialogs);
    if (!obr.shFno2Enabled)
        return kExitRefused;
    obr.ShFno2(dialogs);
    if (!obr.vychProEnabled)
        return kExitRefused;
    if (!obr.VychPro(dialogs))
        return kExitRefused;
    // Standard output that carries a file takes nothing else.
    if (*a.program != "-" && a.exportFile != "-")
        out << msg::kCliWritten << *a.program << msg::kCliWrittenFrames << obr.Nok << '\n';
    if (dialogs.errorShown) {
        dialogs.message(msg::kCliWrittenWithErrors, MessageStyle::Plain);
        return kExitWrittenWithErrors;
    }
    return kExitWritten;
}
