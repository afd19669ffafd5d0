// FormObrab, Korvel's window: layout, parameter keys and the three work steps.
#include "formobrab.h"

#include "framecentre.h"
#include "korvelmessages.h"
#include "paramfile.h"
#include "qtdialogs.h"

#include <QFontDatabase>
#include <QKeyEvent>

#include <utility>

namespace {

/// The layout is drawn in twips; one device-independent pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;

// Integer division drops any remainder, so measures should be multiples of 15, as those in kPlaces
// and the client size are: 8820 twips give 588 pixels.
constexpr int px(int twips)
{
    return twips / kTwipsPerPixel;
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

/// MS Sans Serif bold where the platform has it, otherwise the sans-serif
/// family of the platform, bold.
QFont boldFont(double points)
{
    QFont font;
    if (QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif")))
        font.setFamily(QStringLiteral("MS Sans Serif"));
    else
        font.setFamily(QStringLiteral("Sans Serif"));
    // The hint steers the font matching towards another sans-serif face when the chosen family is
    // not available.
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPointSizeF(points);
    return font;
}

// One row of the layout table. The name becomes the object name by which button() finds the widget
// later, so renaming a row also means changing the lookups in the constructor.
struct ButtonPlace {
    const char* name;
    int left, top, width, height; // twips
    double boldPoints;            // 0: the window's default font
};

// In tab order.
constexpr ButtonPlace kPlaces[] = {
    {"VotsNah", 120, 120, 2055, 855, 0},
    {"VotsKon", 2295, 120, 2025, 855, 0},
    {"VproNah", 4470, 120, 2085, 855, 0},
    {"VproKon", 6690, 120, 2055, 855, 0},
    {"Glvrez", 120, 1200, 2055, 855, 0},
    {"Hobr", 2400, 1200, 2295, 855, 0},
    {"Perebor", 7020, 1200, 1695, 855, 9.75},
    {"Hpog", 4920, 1200, 1800, 855, 0},
    {"Stan", 7050, 2160, 1740, 630, 9.75},
    {"Sohr", 4935, 2160, 1935, 630, 9.75},
    {"Vyhod", 2520, 2160, 2175, 630, 9.75},
    {"ShFno1", 165, 3000, 2415, 975, 8.25},
    {"ShFno2", 2880, 3000, 2670, 975, 8.25},
    {"VychPro", 5895, 3000, 2790, 975, 8.25},
};

constexpr int kClientWidth = 8820;
constexpr int kClientHeight = 5445;

} // namespace

// With a keyHandler the button takes the key press itself: the base class never sees it, so space
// edits the value instead of clicking, and accepting the event keeps it from the parent. Without a
// handler it stays an ordinary button.
void CaptionButton::keyPressEvent(QKeyEvent* event)
{
    if (!keyHandler) {
        WrapButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // Enter steps the value as space does.
    if (isEnter(event)) {
        keyHandler(' ');
        return;
    }
    // Keys without text, such as the arrows or Shift alone, give an empty string and are dropped
    // here.
    const QString text = event->text();
    if (text.size() == 1)
        keyHandler(text.at(0).unicode());
}

// A push button clicks when space is released, so the release is withheld from the base class just
// as the press was.
void CaptionButton::keyReleaseEvent(QKeyEvent* event)
{
    if (!keyHandler) {
        WrapButton::keyReleaseEvent(event);
        return;
    }
    event->accept();
}

FormObrab::FormObrab(Dialogs* dialogs, const QString& folder, const QString& userFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , dialogs_(dialogs)
    , paramFile_(chooseParameterFile(folder.toStdString(), userFolder.toStdString()))
{
    // Dialogs passed in stay the caller's and must outlive their use by the window; only the
    // QtDialogs made here belong to it.
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<QtDialogs>(this, qs(msg::kProgramName));
        dialogs_ = ownDialogs_.get();
    }
    centring_ = new FrameCentring(this);
    setObjectName(QStringLiteral("FormObrab"));
    setWindowTitle(qs(msg::kWindowTitle));
    setFixedSize(px(kClientWidth), px(kClientHeight));

    QWidget* previous = nullptr;
    for (const ButtonPlace& place : kPlaces) {
        // The window is the parent, so Qt deletes the buttons with it and the plain pointers kept
        // below own nothing.
        auto* b = new CaptionButton(this);
        b->setObjectName(QString::fromLatin1(place.name));
        b->setGeometry(px(place.left), px(place.top), px(place.width), px(place.height));
        if (place.boldPoints > 0)
            b->setFont(boldFont(place.boldPoints));
        b->setAutoDefault(false);
        if (previous)
            setTabOrder(previous, b);
        previous = b;
    }
    for (int i = 0; i < ParObr::kCount; ++i) {
        // parameterButtonName(i) must be a name in kPlaces: button() returns null for an unknown
        // one, and the next line dereferences the result. The handler captures i by value, so each
        // button keeps its own parameter number.
        paramButtons_[i] = button(parameterButtonName(i));
        paramButtons_[i]->keyHandler = [this, i](int code) { parameterKey(i, code); };
    }
    Perebor_ = button("Perebor");
    Stan_ = button("Stan");
    Sohr_ = button("Sohr");
    Vyhod_ = button("Vyhod");
    ShFno1_ = button("ShFno1");
    ShFno2_ = button("ShFno2");
    VychPro_ = button("VychPro");

    Stan_->setCaption(qs(msg::kCaptionStan));
    Sohr_->setCaption(qs(msg::kCaptionSohr));
    Vyhod_->setCaption(qs(msg::kCaptionVyhod));
    ShFno1_->setCaption(qs(msg::kCaptionShFno1));
    ShFno2_->setCaption(qs(msg::kCaptionShFno2));
    VychPro_->setCaption(qs(msg::kCaptionVychPro));

    connect(Perebor_, &QPushButton::clicked, this, [this] {
        editor_.Perebor();
        showState();
    });
    connect(Stan_, &QPushButton::clicked, this, [this] {
        editor_.Stan();
        showState();
    });
    connect(Sohr_, &QPushButton::clicked, this, [this] { Sohr_Click(); });
    connect(Vyhod_, &QPushButton::clicked, this, &QWidget::close);
    connect(ShFno1_, &QPushButton::clicked, this, [this] { ShFno1_Click(); });
    connect(ShFno2_, &QPushButton::clicked, this, [this] { ShFno2_Click(); });
    connect(VychPro_, &QPushButton::clicked, this, [this] { VychPro_Click(); });

    // Has to follow the lookups above, because it ends in showState(), which uses the stored
    // button pointers.
    Form_Load();
    paramButtons_[0]->setFocus();
}

FormObrab::~FormObrab() = default;

CaptionButton* FormObrab::button(const char* name) const
{
    return findChild<CaptionButton*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void FormObrab::rememberFile(const QString& path) { dialogs_->rememberFile(path.toStdString()); }

bool FormObrab::frameCentred() const { return centring_->settled(); }

void FormObrab::Form_Load()
{
    centreOnScreen();
    // The defaults go in before the file is loaded. The load result is not looked at here, so the
    // window opens whatever the outcome, while the command line stops unless the file was loaded.
    obr_.par = ParObr{};
    editor_.Sost = kSostIncrease;
    editor_.pereborCaption = msg::kIncrease;
    Загрузить_параметры(paramFile_.readPath, obr_.par, editor_.sohrEnabled, *dialogs_);
    // No program or export may replace the parameter file, read or saved.
    obr_.keep(paramFile_.readPath, msg::kSameAsParams);
    // The read and write paths may be the same; keep() then drops the repeated entry.
    obr_.keep(paramFile_.writePath, msg::kSameAsParams);
    editor_.Обновление_кнопок();
    showState();
}

void FormObrab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The frame comes with the window manager, some time after the first
    // showing: the outer size is centred again then.
    if (!shown_) {
        // Set once, so a later hide and show does not start the centring again and the window
        // stays where the user moved it.
        shown_ = true;
        centring_->start();
    }
}

void FormObrab::centreOnScreen() { FrameCentring::centre(this, frameGeometry().size()); }

// Carries the state of editor_ and obr_ over to the widgets; the handlers change that state first
// and then call this. A focusTo button receives the focus in any case, so it should be one that
// stays enabled.
void FormObrab::showState(CaptionButton* focusTo)
{
    for (int i = 0; i < ParObr::kCount; ++i)
        paramButtons_[i]->setCaption(qs(editor_.captions[i]));
    Perebor_->setCaption(qs(editor_.pereborCaption));

    // Enable first, move the focus, disable last: Qt would otherwise pass
    // the focus of a disabled button on to the next one in tab order.
    const std::pair<CaptionButton*, bool> states[] = {{Sohr_, editor_.sohrEnabled},
                                                      {ShFno1_, obr_.shFno1Enabled},
                                                      {ShFno2_, obr_.shFno2Enabled},
                                                      {VychPro_, obr_.vychProEnabled}};
    for (const auto& [button, enabled] : states)
        if (enabled)
            button->setEnabled(true);
    // Without a target the focus moves only if it sits on a button about to be disabled; it then
    // returns to the parameter edited last.
    if (!focusTo) {
        for (const auto& [button, enabled] : states)
            if (!enabled && focusWidget() == button)
                focusTo = lastEdited();
    }
    if (focusTo)
        focusTo->setFocus(Qt::OtherFocusReason);
    for (const auto& [button, enabled] : states)
        if (!enabled)
            button->setEnabled(false);
}

CaptionButton* FormObrab::lastEdited() const
{
    return paramButtons_[lastEdited_];
}

void FormObrab::parameterKey(int i, int code)
{
    // Only the keys that edit (space, "1", "=" on VotsNah) count as an edit.
    if (code == ' ' || code == '1' || (code == '=' && i == 0))
        lastEdited_ = i;
    // Keys that do not count as an edit are passed on too; what they do is left to the editor.
    editor_.keyPress(i, code, *dialogs_);
    showState();
}

void FormObrab::Sohr_Click()
{
    // Saves to writePath, which may differ from the path the parameters were read from. The focus
    // then goes back to the last edited parameter, whatever state the save leaves the button in.
    Сохранить_параметры(paramFile_.writePath, obr_.par, editor_.sohrEnabled, *dialogs_, paramFile_.createFolder);
    showState(lastEdited());
}

void FormObrab::ShFno1_Click()
{
    obr_.ShFno1(*dialogs_);
    // ShFno1 clears its flag only after the outer contour was read and accepted, so the flag tells
    // success here. After a cancel or a refusal it stays set, the focus does not move and the step
    // can be repeated.
    showState(obr_.shFno1Enabled ? nullptr : ShFno2_);
}

void FormObrab::ShFno2_Click()
{
    obr_.ShFno2(*dialogs_);
    // The flag falls only once the heights are corrected and the export question is settled; a
    // failed export therefore leaves this step enabled and the focus in place.
    showState(obr_.shFno2Enabled ? nullptr : VychPro_);
}

void FormObrab::VychPro_Click()
{
    // The returned success value serves the command line's exit status; here the flags in obr_
    // alone decide which buttons remain enabled.
    obr_.VychPro(*dialogs_);
    showState();
}
