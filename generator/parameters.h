#pragma once

// The machining parameters' buttons: limits, captions and key editing.

#include "dialogs.h"
#include "parobr.h"

#include <array>
#include <cstdint>
#include <string>

/// Editing modes of the parameter buttons (`Sost`).
inline constexpr std::int16_t kSostIncrease = 1;
inline constexpr std::int16_t kSostDecrease = 2;

/// Character codes that edit a value.
inline constexpr int kKeySpace = 32;  ///< step 1
inline constexpr int kKeyOne = 49;    ///< step 0.1
inline constexpr int kKeyEquals = 61; ///< contact box, on VotsNah only

/// The largest value that still rounds to tenths through a 32-bit integer.
inline constexpr double kMaxParameter = 2147483647 / 10.0;

/// Lower limit of parameter i (0..6, file order).
double parameterLimit(int i);
/// Message shown when parameter i goes below its limit.
const std::string& parameterLimitMessage(int i);
/// Object name of the button of parameter i ("VotsNah" ... "Hpog").
const char* parameterButtonName(int i);
/// Caption of the button of parameter i: label, value, " мм".
std::string parameterCaption(const ParObr& par, int i);
/// Text of the contact box.
std::string contactText();

/// The editing state beside the values: the mode, the captions of the buttons
/// as last written, and the enabled state of Sohr, which marks that the values
/// may differ from the parameter file.
class ParamEditor {
public:
    explicit ParamEditor(ParObr& par);

    std::int16_t Sost = kSostIncrease;
    bool sohrEnabled = true;
    std::array<std::string, ParObr::kCount> captions;
    std::string pereborCaption;

    /// A key press with the character code on the button of parameter i.
    void keyPress(int i, int code, Dialogs& dialogs);
    /// Click on Perebor: toggles the editing mode.
    void Perebor();
    /// Click on Stan: the defaults, new captions, Sohr enabled.
    void Stan();
    /// Writes the captions of all seven buttons from the values, unchecked.
    void Обновление_кнопок();

    ParObr& par() { return par_; }
    const ParObr& par() const { return par_; }

private:
    ParObr& par_;
};
