#include "commandline.h"

#include "dialogs.h"
#include "messages.h"
#include "obrabotka.h"
#include "parameters.h"
#include "paramfile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <ostream>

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
    if (!a.outer)
        return msg::kCliMissingOption + "--outer";
    if (!a.inner)
        return msg::kCliMissingOption + "--inner";
    if (!a.program)
        return msg::kCliMissingOption + "--program";
    return std::nullopt;
}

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
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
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

    CommandLineDialogs dialogs(msg::kProgramName, err);
    Obrabotka obr;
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
    }
    for (int i = 0; i < ParObr::kCount; ++i) {
        if (!a.values[i])
            continue;
        const std::optional<double> value = parseLength(*a.values[i]);
        if (!value || *value < parameterLimit(i)) {
            dialogs.message(parameterLimitMessage(i), MessageStyle::Information, msg::kTitleUserWarning);
            return kExitRefused;
        }
        obr.par[i] = *value;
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
    out << msg::kCliWritten << *a.program << msg::kCliWrittenFrames << obr.Nok << '\n';
    return kExitWritten;
}
