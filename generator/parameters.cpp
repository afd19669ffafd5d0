// The seven machining parameters: limits, captions and the key editing.
#include "parameters.h"

#include "korvelmessages.h"
#include "numtext.h"
#include "rounding.h"

#include <cmath>

namespace {

struct ParamRow {
    const char* button;
    const std::string& label;
    double limit;
    const std::string& limitMessage;
};

const ParamRow& row(int i)
{
    static const ParamRow rows[ParObr::kCount] = {
        {"VotsNah", msg::kLabelStNah, 3, msg::kLimitSpusk},
        {"VotsKon", msg::kLabelStKon, 3, msg::kLimitSpusk},
        {"VproNah", msg::kLabelProNah, 0.2, msg::kLimitProgib},
        {"VproKon", msg::kLabelProKon, 0.2, msg::kLimitProgib},
        {"Glvrez", msg::kLabelVrez, 0, msg::kLimitVrez},
        {"Hobr", msg::kLabelSagObr, 0.1, msg::kLimitSagObr},
        {"Hpog", msg::kLabelSagDir, 1, msg::kLimitSagDir},
    };
    return rows[i];
}

constexpr int kVotsNah = 0;

} // namespace

double parameterLimit(int i)
{
    return row(i).limit;
}

const std::string& parameterLimitMessage(int i)
{
    return row(i).limitMessage;
}

const char* parameterButtonName(int i)
{
    return row(i).button;
}

std::string parameterCaption(const ParObr& par, int i)
{
    const double v = par[i];
    // Only the parameter file can bring in values that are no numbers.
    const std::string value = std::isfinite(v) ? numberText(v) : msg::kNotANumber;
    return row(i).label + value + msg::kUnit;
}

std::string contactText()
{
    return msg::kContactAuthor + msg::kContactMiddle + msg::kContactLine;
}

ParamEditor::ParamEditor(ParObr& par)
    : pereborCaption(msg::kIncrease)
    , par_(par)
{
    Обновление_кнопок();
}

void ParamEditor::keyPress(int i, int code, Dialogs& dialogs)
{
    double& value = par_[i];
    const double before = value;

    double step = 0;
    if (code == kKeySpace) {
        step = 1;
    } else if (code == kKeyOne) {
        step = 0.1;
    } else if (code == kKeyEquals && i == kVotsNah) {
        dialogs.message(contactText(), MessageStyle::Information, msg::kTitleContact);
    } else {
        return;
    }
    if (step != 0)
        value = Sost == kSostDecrease ? value - step : value + step;

    // The limit applies to the exact result, before it is rounded: 0.3 - 0.1
    // lies just below 0.2.
    if (std::isnan(value) || value < row(i).limit) {
        value = row(i).limit;
        dialogs.message(row(i).limitMessage, MessageStyle::Information, msg::kTitleUserWarning);
    }
    if (const auto rounded = roundTenths(value)) {
        value = *rounded;
    } else {
        // Too large for the 32-bit rounding: the largest value it can take.
        value = kMaxParameter;
        dialogs.message(msg::kLimitMax, MessageStyle::Information, msg::kTitleUserWarning);
    }
    captions[i] = parameterCaption(par_, i);
    // Compared bit for bit in effect: NaN never equals, so a NaN replaced by
    // its limit counts as a change.
    if (!(value == before))
        sohrEnabled = true;
}

void ParamEditor::Perebor()
{
    if (Sost == kSostIncrease) {
        Sost = kSostDecrease;
        pereborCaption = msg::kDecrease;
    } else {
        Sost = kSostIncrease;
        pereborCaption = msg::kIncrease;
    }
}

void ParamEditor::Stan()
{
    par_ = ParObr{};
    Обновление_кнопок();
    sohrEnabled = true;
}

void ParamEditor::Обновление_кнопок()
{
    for (int i = 0; i < ParObr::kCount; ++i)
        captions[i] = parameterCaption(par_, i);
}
