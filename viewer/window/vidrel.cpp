// Vidrel, Skettan's window: layout, clicks, keys, the picture and the readout.
#include "vidrel.h"

#include "animation.h"
#include "filewatch.h"
#include "wrapbutton.h"
#include "loader.h"
#include "viewermessages.h"
#include "prorisovka.h"
#include "qtdialogs.h"
#include "reload.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {

/// Twips per pixel at 96 dots per inch.
constexpr int kTwips = 15;

/// How long after the first showing the window waits for the window
/// manager's frame, and how often it looks, in milliseconds.
constexpr qint64 kFrameWaitMs = 500;
constexpr int kFramePollMs = 20;

struct ButtonPlace {
    Knopka knopka;
    const std::string* caption;
    int left, top, width, height; ///< twips
    double points;                ///< font size
};

const ButtonPlace kPlaces[kKnopkaCount] = {
    {Knopka::ZagF1, &vmsg::kZagF1, 120, 6360, 1575, 855, 9.75},
    {Knopka::ZagF2, &vmsg::kZagF2, 1800, 6360, 1695, 855, 9.75},
    {Knopka::PerY, &vmsg::kPerY, 3600, 6360, 1815, 855, 9.75},
    {Knopka::PerX, &vmsg::kPerX, 5520, 6360, 1815, 855, 9.75},
    {Knopka::Mash, &vmsg::kMash, 7440, 6360, 1815, 855, 9.75},
    {Knopka::SkrytKn, &vmsg::kSkrytKn, 9360, 6360, 1815, 855, 9.75},
    {Knopka::TekstProg, &vmsg::kTekstOff, 9360, 600, 1815, 855, 9.75},
    {Knopka::OsiXYZ, &vmsg::kOsiXY, 9360, 1560, 1815, 855, 9.75},
    {Knopka::VrZam, nullptr, 9360, 2520, 1815, 855, 8.25},
    {Knopka::VklZam, &vmsg::kVklZam, 9360, 3480, 1815, 855, 8.25},
    {Knopka::HagIzm, nullptr, 9360, 4440, 1815, 855, 9.75},
    {Knopka::Napr, &vmsg::kNaprUp, 9360, 5400, 1815, 855, 9.75},
};

QString qs(const std::string& s) { return QString::fromStdString(s); }

/// The mark of a point read out: a square of 2 x 4 + 1 pixels around it; the
/// readout sits this many pixels off the pointer.
constexpr int kMarkHalf = 4;
constexpr int kReadoutOffset = 14;

} // namespace

/// The window as the animated drawing sees it. Holds its own copies of the
/// sleep and the event processing, since the window may be destroyed while
/// events are being processed.
class Vidrel::Host : public AnimationHost {
public:
    Host(Vidrel* w, int run)
        : window_(w)
        , run_(run)
        , sleep_(w->sleep_)
        , process_(w->process_)
        , flushInterval_(w->flushInterval_)
    {
    }

    void show() override
    {
        if (flushed_.isValid() && flushed_.elapsed() < flushInterval_)
            return;
        window_->ownFlush();
        flushed_.start();
    }
    void sleep(int ms) override
    {
        if (sleep_)
            sleep_(ms);
        else if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
    }
    bool processEvents(bool wait) override
    {
        if (!goOn())
            return false;
        window_->ownFlush();
        flushed_.start();
        if (process_)
            process_(wait);
        else
            QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
        return goOn();
    }
    bool alive() const { return !window_.isNull(); }

private:
    bool goOn() const { return window_ && !window_->closing_ && window_->animationRun_ == run_; }

    QPointer<Vidrel> window_;
    int run_;
    std::function<void(int)> sleep_;
    std::function<void(bool)> process_;
    qint64 flushInterval_;
    QElapsedTimer flushed_;
};

Vidrel::Vidrel(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
    , image_(kRisWidth, kRisHeight, QImage::Format_RGB32)
    , imageCanvas_(image_)
{
    setWindowTitle(qs(vmsg::kWindowCaption));
    setFixedSize(kRisWidth, kRisHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(kColourBackground.r, kColourBackground.g, kColourBackground.b));
    pal.setColor(QPalette::WindowText, QColor(kColourText.r, kColourText.g, kColourText.b));
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);

    // The readout of a right-clicked point: a plain label over the picture
    // that neither takes the mouse nor blocks anything.
    readout_ = new QLabel(this);
    readout_->setTextFormat(Qt::PlainText);
    readout_->setAttribute(Qt::WA_TransparentForMouseEvents);
    readout_->setStyleSheet(QStringLiteral("QLabel { background: rgb(0, 0, 0); color: rgb(%1, %2, %3);"
                                           " border: 1px solid rgb(%1, %2, %3); padding: 3px; }")
                                .arg(kColourText.r)
                                .arg(kColourText.g)
                                .arg(kColourText.b));
    readout_->hide();
    image_.fill(Qt::black);
    setAcceptDrops(true);
    watch_ = new FileWatch(this);
    connect(watch_, &FileWatch::changed, this, &Vidrel::reloadFile);
    for (int file = 1; file <= 2; ++file) {
        QTimer*& timer = settleTimers_[static_cast<std::size_t>(file - 1)];
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, file] { settleFile(file); });
    }

    using Slot = void (Vidrel::*)();
    static const Slot handlers[kKnopkaCount] = {
        &Vidrel::ZagF1,     &Vidrel::ZagF2,  &Vidrel::PerY,  &Vidrel::PerX,   &Vidrel::Mash,   &Vidrel::SkrytKn,
        &Vidrel::TekstProg, &Vidrel::OsiXYZ, &Vidrel::VrZam, &Vidrel::VklZam, &Vidrel::HagIzm, &Vidrel::Napr,
    };
    for (const ButtonPlace& place : kPlaces) {
        auto* b = new WrapButton(this);
        const auto index = static_cast<std::size_t>(place.knopka);
        buttons_[index] = b;
        b->setGeometry(place.left / kTwips, place.top / kTwips, place.width / kTwips, place.height / kTwips);
        QFont f;
        f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")});
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(place.points);
        f.setBold(true);
        b->setFont(f);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, handlers[index]);
    }

    // Start-up: the initial values, the aspect ratio (from the drawing area
    // until the platform reports the frame, see settleFrame), the buttons,
    // the position.
    state_.nachalo(kRisWidth, kRisHeight);
    setCaption(Knopka::VrZam, vrZamCaption(state_));
    setCaption(Knopka::HagIzm, hagCaption(state_));
    for (const ButtonPlace& place : kPlaces) {
        if (place.caption)
            setCaption(place.knopka, *place.caption);
        knopka(place.knopka)->setVisible(place.knopka == Knopka::ZagF1);
    }
    // The buttons that change their caption keep its shape: "Координаты XY"
    // would wrap where "Координаты XZ" just fits.
    const std::pair<Knopka, QStringList> captionSets[] = {
        {Knopka::OsiXYZ, {qs(vmsg::kOsiXY), qs(vmsg::kOsiXZ), qs(vmsg::kOsiYZ)}},
        {Knopka::TekstProg, {qs(vmsg::kTekstOff), qs(vmsg::kTekstOn)}},
        {Knopka::Napr, {qs(vmsg::kNaprUp), qs(vmsg::kNaprDown)}},
    };
    for (const auto& [k, captions] : captionSets)
        static_cast<WrapButton*>(knopka(k))->setCaptionSet(captions);
    centre(size());
}

Vidrel::~Vidrel() = default;

void Vidrel::hideButton(Knopka k)
{
    QPushButton* b = knopka(k);
    if (b->isHidden())
        return;
    // Also while a dialog is active: the window gives the focus back to its
    // last focused button when it is active again.
    const bool hadFocus = b->hasFocus() || focusWidget() == b;
    platformDirty_ += b->geometry();
    b->hide();
    // The focus would pass on to the next button in the tab order, where an
    // unseen space press would shift or rescale the view: the window keeps it.
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void Vidrel::setCaption(Knopka k, const std::string& text) { knopka(k)->setText(qs(text)); }

void Vidrel::setRecorder(Canvas* recorder)
{
    tee_ = recorder ? std::make_unique<TeeCanvas>(imageCanvas_, *recorder) : nullptr;
}

Canvas& Vidrel::target() { return tee_ ? static_cast<Canvas&>(*tee_) : imageCanvas_; }

Dialogs& Vidrel::dialogs()
{
    if (dialogs_)
        return *dialogs_;
    if (!ownDialogs_)
        ownDialogs_ = std::make_unique<QtDialogs>(this, qs(vmsg::kProgramName));
    return *ownDialogs_;
}

void Vidrel::centre(const QSize& outer)
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void Vidrel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (startedUp_)
        return;
    startedUp_ = true;
    // Exposures come to the platform window; the paint that follows them is
    // a repaint of the picture.
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    platformDirty_ = rect();
    // Under a window manager the frame is known only some time after the
    // first showing; the platforms without one say so at once.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        settleFrame(true);
        return;
    }
    frameWait_.start();
    frameTimer_ = new QTimer(this);
    connect(frameTimer_, &QTimer::timeout, this, [this] { settleFrame(frameWait_.elapsed() >= kFrameWaitMs); });
    frameTimer_->start(kFramePollMs);
    settleFrame(false);
}

QMargins Vidrel::frameMargins() const
{
    const QWindow* window = windowHandle();
    return window ? window->frameMargins() : QMargins();
}

void Vidrel::settleFrame(bool force)
{
    if (frameSettled_)
        return;
    const QMargins m = frameMargins();
    if (m.isNull() && !force)
        return;
    frameSettled_ = true;
    if (frameTimer_) {
        frameTimer_->stop();
        frameTimer_->deleteLater();
        frameTimer_ = nullptr;
    }
    // Step 2 of the start-up, now that the outer size is known (nothing has
    // been read yet: only the grid depends on it). Without a frame the
    // outer size is the drawing area's.
    const QSize outer = size().grownBy(m);
    const double before = state_.Sir;
    state_.Koef = static_cast<double>(static_cast<float>(outer.width()) / static_cast<float>(outer.height()));
    state_.Sir = state_.Koef * state_.Vys;
    centre(outer);
    if (state_.Sir != before && isVisible() && windowHandle()->isExposed())
        redraw();
    if (!pendingFiles_.empty()) {
        const std::vector<std::string> files = std::move(pendingFiles_);
        pendingFiles_.clear();
        openFiles(files);
    }
}

void Vidrel::paintEvent(QPaintEvent* event)
{
    // Only the platform's own exposures and the places that hidden buttons
    // uncover are repaints of the picture; whatever else Qt paints (buttons
    // appearing or changing their look, the window's own flushes) just shows
    // the backing image again.
    const bool platform = !ownFlushing_ && event->region().intersects(platformDirty_);
    platformDirty_ -= event->region();
    if (platform) {
        ++platformRepaints_;
        state_.VyhodZ = 2;
        const std::optional<MarkedPoint> kept = markOverDialog_ ? marked_ : std::nullopt;
        render();
        restoreMarkAfterRepaint(kept);
        // The whole picture is new: show the rest of it too.
        const QRegion rest = QRegion(rect()) - event->region();
        if (!rest.isEmpty())
            update(rest);
    }
    QPainter p(this);
    p.setClipRegion(event->region());
    p.drawImage(0, 0, pictureWithOverlay());
    // A square around the point's pixel (and the measured one's), over the
    // picture only on the screen: the picture itself stays the renderer's.
    p.setPen(QColor(kColourMark.r, kColourMark.g, kColourMark.b));
    for (const std::optional<QPoint>& m : {mark_, measureMark_})
        if (m)
            p.drawRect(m->x() - kMarkHalf, m->y() - kMarkHalf, 2 * kMarkHalf, 2 * kMarkHalf);
}

QRect Vidrel::markRect(const QPoint& at) { return QRect(at - QPoint(kMarkHalf, kMarkHalf), QSize(2 * kMarkHalf + 1, 2 * kMarkHalf + 1)); }

void Vidrel::render()
{
    hideReadout();
    Prorisovka(state_, target());
    drawn_ = drawnViewOf(state_);
}

void Vidrel::hideReadout()
{
    if (readout_ && !readout_->isHidden())
        readout_->hide();
    if (mark_) {
        update(markRect(*mark_));
        mark_.reset();
    }
    if (measureMark_) {
        update(markRect(*measureMark_));
        measureMark_.reset();
    }
    if (marked_ || measureTo_) {
        update(overlayMarksRect());
        marked_.reset();
        measureTo_.reset();
    }
    markOverDialog_ = false;
}

void Vidrel::showReadout(const QPoint& at)
{
    hideReadout();
    if (animating())
        return;
    index_.update(state_, drawn_, image_.width(), image_.height());
    const std::optional<NearPoint> found = index_.nearest(at.x() + 0.5, at.y() + 0.5);
    if (!found)
        return;
    marked_ = MarkedPoint{found->file, found->point};
    readout_->setText(qs(walkReadoutText(state_, *marked_, lineTexts_)));
    placeReadout(at);
    mark_ = QPoint(static_cast<int>(std::floor(found->x)), static_cast<int>(std::floor(found->y)));
    update(markRect(*mark_));
    update(overlayMarksRect());
}

void Vidrel::placeReadout(const QPoint& at)
{
    readout_->adjustSize();
    // Beside the pointer, below and to the right where the window has room.
    const QSize size = readout_->size();
    int x = at.x() + kReadoutOffset, y = at.y() + kReadoutOffset;
    if (x + size.width() > width())
        x = std::max(0, at.x() - kReadoutOffset - size.width());
    if (y + size.height() > height())
        y = std::max(0, at.y() - kReadoutOffset - size.height());
    readout_->move(x, y);
    readout_->show();
    readout_->raise();
}

void Vidrel::ownFlush(const QRect& rect)
{
    const QRect dirty = imageCanvas_.takeDirty() | rect;
    if (dirty.isEmpty() || !isVisible())
        return;
    ownFlushing_ = true;
    repaint(dirty);
    ownFlushing_ = false;
}

void Vidrel::redraw()
{
    render();
    ownFlush();
}

void Vidrel::openFiles(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    if (!frameSettled_) {
        // Read once the aspect ratio is fixed, so the picture never jumps.
        pendingFiles_ = paths;
        return;
    }
    if (zagruzit(1, &paths[0]) && paths.size() > 1)
        zagruzit(2, &paths[1]);
}

bool Vidrel::zagruzit(int file, const std::string* given)
{
    if (file == 1)
        settleFrame(true);
    // A file given (on the command line, dropped) is where the next file
    // dialog starts, as a file chosen in it is.
    if (given)
        dialogs().rememberFile(*given);
    const std::string path = given ? *given : dialogs().chooseFile();
    if (path.empty())
        return false;
    // The file as its bytes are read: what the watch compares with once the
    // read and its message boxes are over.
    const FileStamp read = stampOf(path);
    // A new file no. 2 over one already shown is read aside and taken only
    // when read whole: a half-read contour is never drawn.
    const ReadOutcome outcome =
        file == 2 && state_.Ns == 3 ? perechitat(state_, dialogs(), 2, path) : zagruzka(state_, dialogs(), file, &path);
    if (outcome != ReadOutcome::Read)
        return false;
    setReloadError(file, {});
    hideButton(file == 1 ? Knopka::ZagF1 : Knopka::ZagF2);
    followFile(file, path, read);
    return true;
}

void Vidrel::followFile(int file, const std::string& path, const FileStamp& read)
{
    const auto i = static_cast<std::size_t>(file - 1);
    shown_[i] = read;
    settleRounds_[i] = 0;
    setUnfinished(file, false);
    // A file changed since it was read is read again as the watch reports
    // it; one that its writer seems to be in the middle of is looked at again.
    watch_->watch(file, path, read);
    if (freshnessAfterRead(path, read, wallClockNs()) == Freshness::Unfinished)
        settleTimers_[i]->start(kSettleRetryMs);
    else
        settleTimers_[i]->stop();
}

void Vidrel::settleFile(int file)
{
    if (state_.Ns < file + 1 || watch_->path(file).empty())
        return;
    const auto i = static_cast<std::size_t>(file - 1);
    const std::string& path = watch_->path(file);
    if (stampOf(path) != shown_[i]) {
        reloadFile(file);
        return;
    }
    // What is shown is the file as it stands: done once it looks complete.
    if (freshnessAfterRead(path, shown_[i], wallClockNs()) == Freshness::Settled) {
        settleRounds_[i] = 0;
        setUnfinished(file, false);
    } else if (++settleRounds_[i] < kSettleRounds) {
        settleTimers_[i]->start(kSettleRetryMs);
    } else {
        settleRounds_[i] = 0;
        setUnfinished(file, true);
    }
}

void Vidrel::ZagF1() { zagruzit(1, nullptr); }

void Vidrel::ZagF2() { zagruzit(2, nullptr); }

void Vidrel::dropFiles(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    bool read = false;
    std::size_t next = 0;
    if (state_.Ns == 1) {
        if (!zagruzit(1, &paths[0]))
            return;
        read = true;
        next = 1;
    }
    if (next < paths.size())
        read = zagruzit(2, &paths[next]) || read;
    if (read) {
        // The window is drawn anew, as after a read through a button; an
        // animated drawing ends as at a repaint.
        state_.VyhodZ = 2;
        platformDirty_ = rect();
        update();
    }
}

void Vidrel::reloadFile(int file)
{
    if (state_.Ns < file + 1 || watch_->path(file).empty())
        return; // not shown
    const auto i = static_cast<std::size_t>(file - 1);
    const std::string path = watch_->path(file);
    settleTimers_[i]->stop();
    ScriptedDialogs quiet; // the messages are kept, not shown
    const bool lastChance = settleRounds_[i] + 1 >= kSettleRounds;
    const Reread r = perechitatSettled(state_, quiet, file, path, lastChance);
    if (r.freshness != Freshness::Settled && !lastChance) {
        // The file is being written: nothing of it is shown yet.
        ++settleRounds_[i];
        settleTimers_[i]->start(kSettleRetryMs);
        return;
    }
    settleRounds_[i] = 0;
    watch_->rearm(file, r.read);
    const bool read = r.outcome == ReadOutcome::Read;
    if (read) {
        shown_[i] = r.read;
        setReloadError(file, {});
        // Read while it still changed, the file is shown as read, and said so.
        setUnfinished(file, r.freshness != Freshness::Settled);
        state_.VyhodZ = 2; // as a repaint: an animated drawing ends
        redraw();
    } else {
        setUnfinished(file, false);
        const std::string why = refusalText(quiet.shown);
        setReloadError(file, why.empty() ? vmsg::kReloadNoPoint : why);
    }
    emit reloaded(file, read);
}

void Vidrel::setReloadError(int file, const std::string& text)
{
    reloadErrors_[static_cast<std::size_t>(file - 1)] = text;
    setWindowTitle(qs(windowTitleText()));
}

void Vidrel::setUnfinished(int file, bool unfinished)
{
    unfinished_[static_cast<std::size_t>(file - 1)] = unfinished;
    setWindowTitle(qs(windowTitleText()));
}

std::string Vidrel::windowTitleText() const
{
    // What went wrong with a file comes first, so that a title shortened in
    // its middle still shows it; the window's name ends the title.
    std::string title;
    for (int f = 1; f <= 2; ++f) {
        const auto i = static_cast<std::size_t>(f - 1);
        if (!reloadErrors_[i].empty())
            title += (f == 1 ? vmsg::kReloadRefused1 : vmsg::kReloadRefused2) + reloadErrors_[i] + vmsg::kTitleJoin;
        else if (unfinished_[i])
            title += (f == 1 ? vmsg::kUnfinished1 : vmsg::kUnfinished2) + vmsg::kTitleJoin;
    }
    return title + vmsg::kWindowCaption;
}

void Vidrel::showHelp() { dialogs().message(vmsg::kActions, MessageStyle::Information, vmsg::kTitleActions); }

namespace {

/// The local files among dropped data, in their order.
std::vector<std::string> droppedFiles(const QMimeData* data)
{
    std::vector<std::string> out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            out.push_back(url.toLocalFile().toStdString());
    return out;
}

} // namespace

void Vidrel::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void Vidrel::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void Vidrel::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = droppedFiles(event->mimeData());
    if (files.empty())
        return;
    event->acceptProposedAction();
    // Read after the drop has ended: the message boxes of the reading must
    // not hold the file manager's drag.
    QTimer::singleShot(0, this, [this, files] { dropFiles(files); });
}

void Vidrel::PerY()
{
    perY(state_);
    redraw();
}

void Vidrel::PerX()
{
    perX(state_);
    redraw();
}

void Vidrel::Mash()
{
    mash(state_);
    redraw();
}

void Vidrel::SkrytKn()
{
    for (const ButtonPlace& place : kPlaces)
        hideButton(place.knopka);
}

void Vidrel::TekstProg()
{
    tekstProg(state_);
    setCaption(Knopka::TekstProg, tekstCaption(state_));
    redraw();
}

void Vidrel::OsiXYZ()
{
    osiXYZ(state_);
    setCaption(Knopka::OsiXYZ, osiCaption(state_));
}

void Vidrel::VrZam()
{
    vrZam(state_);
    setCaption(Knopka::VrZam, vrZamCaption(state_));
}

void Vidrel::HagIzm()
{
    if (hagIzm(state_))
        setCaption(Knopka::HagIzm, hagCaption(state_));
}

void Vidrel::Napr()
{
    napr(state_);
    setCaption(Knopka::Napr, naprCaption(state_));
}

void Vidrel::VklZam()
{
    for (Knopka k : animationHides())
        knopka(k)->hide();
    const int run = ++animationCounter_;
    animationRun_ = run;
    Host host(this, run);
    hideReadout();
    drawn_ = drawnViewOf(state_);
    risovanieSZamedleniem(state_, target(), host);
    if (!host.alive())
        return; // the window went away while events were processed
    if (animationRun_ == run) {
        animationRun_ = 0;
        closing_ = false;
        ownFlush();
    }
}

void Vidrel::closeEvent(QCloseEvent* event)
{
    // A drawing in progress ends with the window: it sees the stop at its
    // next segment or pause point and touches nothing more.
    if (animating()) {
        closing_ = true;
        state_.VyhodZ = 2;
    }
    event->accept();
}

void Vidrel::startGesture(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    pressButton_ = event->button();
    pressAt_ = event->position().toPoint();
    dragging_ = false;
}

void Vidrel::mousePressEvent(QMouseEvent* event)
{
    // Shift + right-click measures from the point marked before the press.
    measureOrigin_.reset();
    if (event->button() == Qt::RightButton && (event->modifiers() & Qt::ShiftModifier))
        measureOrigin_ = marked_;
    hideReadout();
    if (event->button() == Qt::LeftButton)
        skipRelease_ = false;
    startGesture(event);
}

void Vidrel::mouseMoveEvent(QMouseEvent* event)
{
    if (pressButton_ == Qt::NoButton || !(event->buttons() & pressButton_))
        return;
    const QPoint d = event->position().toPoint() - pressAt_;
    if (!dragging_) {
        if (std::abs(d.x()) <= kDragPixels && std::abs(d.y()) <= kDragPixels)
            return;
        // From here on a drag: the left button shifts the picture, the right
        // one turns it about the centre of the view, from the view as it is.
        dragging_ = true;
        pressSmeX_ = state_.SmeX;
        pressSmeY_ = state_.SmeY;
        pivot_ = viewPivot(state_);
        pressAz_ = state_.Az;
        pressEl_ = state_.El;
        if (!state_.Vid3D)
            flatAngles(state_.SisKor, pressAz_, pressEl_);
    }
    // An animated drawing keeps its view; the drag is still no click.
    if (animating())
        return;
    if (pressButton_ == Qt::LeftButton)
        dragShift(state_, pressSmeX_, pressSmeY_, d.x(), d.y(), width(), height());
    else
        dragTurn(state_, pivot_, pressAz_, pressEl_, d.x(), d.y());
    redraw();
}

void Vidrel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool dragged = dragging_ && event->button() == pressButton_;
    if (event->button() == pressButton_) {
        pressButton_ = Qt::NoButton;
        dragging_ = false;
    }
    if (event->button() == Qt::RightButton) {
        const std::optional<MarkedPoint> origin = std::exchange(measureOrigin_, std::nullopt);
        if (!dragged && !(origin && showMeasure(*origin, event->position().toPoint())))
            showReadout(event->position().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The release that ends a double-click is no click of its own.
    if (skipRelease_) {
        skipRelease_ = false;
        return;
    }
    // Nor is the end of a drag.
    if (dragged)
        return;
    click(state_);
}

void Vidrel::mouseDoubleClickEvent(QMouseEvent* event)
{
    hideReadout();
    startGesture(event);
    if (event->button() != Qt::LeftButton)
        return;
    skipRelease_ = true;
    for (const auto& [k, visible] : doubleClick(state_)) {
        if (visible)
            knopka(k)->show();
        else
            hideButton(k);
    }
}

void Vidrel::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (animating())
        return;
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / 120;
    wheelRemainder_ %= 120;
    if (steps == 0)
        return;
    const QPointF at = event->position();
    wheelZoom(state_, at.x() / width(), at.y() / height(), steps);
    redraw();
}

bool Vidrel::handleKey(QKeyEvent* event)
{
    if (const std::optional<bool> walk = handleWalkKey(event))
        return *walk;
    hideReadout();
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    if (event->key() == Qt::Key_F1 || event->text() == QStringLiteral("?")) {
        showHelp();
        return true;
    }
    // The letters also where the Russian layout puts "А" and "Ш" on them.
    const QString text = event->text().toUpper();
    const int key = event->key();
    if (key == Qt::Key_F || text == QStringLiteral("F") || text == QStringLiteral("А")) {
        if (!animating() && fitToContours(state_))
            redraw();
        return true;
    }
    if (key == Qt::Key_I || text == QStringLiteral("I") || text == QStringLiteral("Ш")) {
        if (!animating()) {
            isometricView(state_);
            redraw();
        }
        return true;
    }
    if (key == Qt::Key_0 || key == Qt::Key_Escape) {
        if (!animating() && flatView(state_))
            redraw();
        return true;
    }
    return false;
}

void Vidrel::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool Vidrel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && !frameSettled_
        && (event->type() == QEvent::Expose || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        settleFrame(false);
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        // Qt would show an exposed part from its own buffer; the picture is
        // drawn anew instead, as every repaint asked for by the platform is.
        platformDirty_ = rect();
        if (testAttribute(Qt::WA_Mapped) && isVisible())
            repaint();
        return false;
    }
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}
