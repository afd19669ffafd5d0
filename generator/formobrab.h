#pragma once

// FormObrab, Korvel's window "Обработка следа".

#include "dialogs.h"
#include "obrabotka.h"
#include "parameters.h"
#include "paramfile.h"
#include "wrapbutton.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class FrameCentring;

/// A button of the window with its caption wrapped onto several lines. With a
/// key handler set, the button takes every key press as a character code for
/// the handler and does nothing else with it: space does not click it.
/// Enter and the keypad's Enter reach the handler as space.
class CaptionButton : public WrapButton {
public:
    using WrapButton::WrapButton;

    void setCaption(const QString& caption) { setText(caption); }
    QString caption() const { return text(); }

    std::function<void(int code)> keyHandler;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

/// The generator's window "Обработка следа": the parameter buttons, the
/// parameter file and the three work steps. The work is done by Obrabotka and
/// the parameter code; the window shows their state on its buttons.
class FormObrab : public QWidget {
    Q_OBJECT

public:
    /// dialogs: the file dialog and message boxes (Qt's own when null).
    /// folder: the program's folder, where the parameter file Sohrp.kzx lives
    /// while that folder is writable and the program is not installed there;
    /// userFolder: the user's configuration folder, which takes the file
    /// otherwise (none when empty). See chooseParameterFile.
    explicit FormObrab(Dialogs* dialogs, const QString& folder, const QString& userFolder = {},
                       QWidget* parent = nullptr);
    ~FormObrab() override;

    const Obrabotka& obrabotka() const { return obr_; }
    const ParamEditor& editor() const { return editor_; }
    /// The button with the given name ("VotsNah" ... "VychPro").
    CaptionButton* button(const char* name) const;
    /// The file dialog starts in the folder of path until a file is chosen
    /// in it (a file named on the command line).
    void rememberFile(const QString& path);
    /// Whether the window's frame has been centred on the screen, which
    /// waits for the window manager's frame.
    bool frameCentred() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void centreOnScreen();
    /// Shows the captions and enabled states held by the editor and the work.
    /// The focus goes to focusTo when given; a focused button that is
    /// disabled hands it to the parameter button edited last, so the focus
    /// never wanders along the tab order (onto Vyhod, say).
    void showState(CaptionButton* focusTo = nullptr);
    /// The parameter button edited last, the first one while none was.
    CaptionButton* lastEdited() const;
    void parameterKey(int i, int code);
    void Sohr_Click();
    void ShFno1_Click();
    void ShFno2_Click();
    void VychPro_Click();

    FrameCentring* centring_ = nullptr;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs* dialogs_;
    ParamFileLocation paramFile_;
    Obrabotka obr_;
    ParamEditor editor_{obr_.par};

    std::array<CaptionButton*, ParObr::kCount> paramButtons_{};
    CaptionButton* Perebor_ = nullptr;
    CaptionButton* Stan_ = nullptr;
    CaptionButton* Sohr_ = nullptr;
    CaptionButton* Vyhod_ = nullptr;
    CaptionButton* ShFno1_ = nullptr;
    CaptionButton* ShFno2_ = nullptr;
    CaptionButton* VychPro_ = nullptr;
    int lastEdited_ = 0;
    bool shown_ = false;
};
