// The window on the offscreen platform: start-up, loading through the
// buttons, the controls' redraws, the repaint handling and the animated
// drawing with scripted sleep and event processing, the PNG mode.

#include "controls.h"
#include "imagecanvas.h"
#include "viewermessages.h"
#include "skettancli.h"
#include "vidrel.h"

#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <sstream>

namespace {

using K = Knopka;
using Kind = RecordingCanvas::Kind;

// visibleButtons() reports in this order, so a list it is compared with must follow it. A button
// missing here would go unnoticed by the visibility checks and by the counts of 11.
const K kAll[kKnopkaCount] = {K::ZagF1,  K::ZagF2, K::PerY,  K::PerX,   K::Mash,   K::SkrytKn,
                              K::TekstProg, K::OsiXYZ, K::VrZam, K::VklZam, K::HagIzm, K::Napr};

/// A contour file of n points, X from 1 to n, with CR LF between the lines.
std::string pointsFile(int n, double y = 0)
{
    // n = 3 gives "X1 Y1 Z0", "X2 Y2 Z0", "X3 Y3 Z0". The last line has no CR LF after it, because
    // the reader counts the empty rest as a blank line and reports it. n points make n - 1
    // segments, the number the drawing tests count: 25 points, 24 segments.
    std::string s;
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            s += "\r\n";
        s += "X" + std::to_string(i) + " Y" + std::to_string(y + i) + " Z0";
    }
    return s;
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each data row or
// plain test, so a test starts with a new window. The window is driven by mouse, key and expose
// events; its answers are read from the state, from the picture's pixels and from the operations
// in rec_. Dialogs, sleeps and, where a test asks for it, event processing are replaced by
// scripted ones, so a drawing can be interrupted at an exact segment.
class TestVidrel : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole run. A test that reuses a name such as one.txt overwrites the
    // file of the test before it.
    QTemporaryDir dir_;
    std::unique_ptr<Vidrel> w_;
    ScriptedDialogs dialogs_;
    RecordingCanvas rec_;
    // The delays the window asked for, in order; init() installs a sleep that notes them here and
    // returns at once.
    std::vector<int> sleeps_;

    std::string write(const QString& name, const std::string& bytes)
    {
        // Opened without the Text flag, so the CR and LF bytes reach the disk as given on any
        // platform. The file is flushed and closed when f goes out of scope, before the caller can
        // use the returned path.
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write a test file");
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName().toStdString();
    }

    QPushButton* b(K k) const { return w_->knopka(k); }
    std::vector<K> visibleButtons() const
    {
        // isVisible() is also false for a child of a hidden window, so an empty result says
        // something about the buttons only while the window itself is shown.
        std::vector<K> out;
        for (K k : kAll)
            if (b(k)->isVisible())
                out.push_back(k);
        return out;
    }
    /// A repaint asked for by the platform, as when a window above is closed.
    void expose()
    {
        // sendEvent() delivers at once: the repaint has been handled when this returns, and a test
        // may compare platformRepaints() on the next line. The window must have been shown before,
        // or there is no window handle.
        QExposeEvent e{QRegion(w_->rect())};
        QCoreApplication::sendEvent(w_->windowHandle(), &e);
    }
    // The event is sent to the window itself, not to a button, at a point over the picture.
    void click() { QTest::mouseClick(w_.get(), Qt::LeftButton, {}, QPoint(300, 200)); }
    void doubleClick() { QTest::mouseDClick(w_.get(), Qt::LeftButton, {}, QPoint(300, 200)); }

    /// File no. 1 read through its button, the platform's repaint done, the
    /// buttons brought up by a double-click.
    void loadAndShowButtons(const std::string& contents)
    {
        // The scripted file dialog hands out the paths in dialogs_.files in the order they were
        // pushed.
        dialogs_.files.push_back(write("one.txt", contents));
        // Taken before the click, since hiding the buttons causes a repaint that may come later.
        // Waiting for it below keeps it out of the operations and repaint counts a test takes
        // afterwards.
        const int repaints = w_->platformRepaints();
        b(K::ZagF1)->click();
        // A failing check here leaves this helper only; the calling test goes on and may fail
        // again further down.
        QCOMPARE(w_->state().Ns, 2);
        QTRY_VERIFY(w_->platformRepaints() > repaints);
        doubleClick();
    }

    std::size_t count(Kind kind) const
    {
        // Counts over the whole record, including the start-up and loading frames. Tests therefore
        // clear rec_.ops first or compare with a count taken before the action.
        return static_cast<std::size_t>(
            std::count_if(rec_.ops.begin(), rec_.ops.end(), [&](const auto& op) { return op.kind == kind; }));
    }
    /// Segments of a colour drawn since the last clearing.
    std::size_t sinceLastClear(Rgb colour) const
    {
        // A clearing begins a new frame, so what remains is what the current frame shows. A
        // finished contour of 25 points gives 24; a drawing stopped at its first pause gives 9.
        // The colour keeps the grid and the other file out of the count.
        std::size_t n = 0;
        for (const auto& op : rec_.ops) {
            if (op.kind == Kind::Clear)
                n = 0;
            else if (op.kind == Kind::Line && op.colour == colour)
                ++n;
        }
        return n;
    }
    bool textSinceLastClear() const
    {
        // Becomes true at the first text after a clearing and stays so until the next clearing.
        bool text = false;
        for (const auto& op : rec_.ops)
            text = op.kind == Kind::Clear ? false : text || op.kind == Kind::Text;
        return text;
    }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        // Drops the paths and messages a previous test left behind.
        dialogs_ = ScriptedDialogs();
        rec_.ops.clear();
        sleeps_.clear();
        // A new window also discards any event processing a previous test installed and returns
        // the state to its starting values.
        w_ = std::make_unique<Vidrel>();
        // The dialogs, recorder and sleep go in before show(), so that the first repaint is
        // already recorded.
        w_->setDialogs(&dialogs_);
        w_->setRecorder(&rec_);
        w_->setSleep([this](int ms) { sleeps_.push_back(ms); });
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }
    // The window was given pointers to dialogs_ and rec_, which are declared after w_ and so would
    // be destroyed before it. Resetting it here ends the window while both still exist. After a
    // test that has destroyed the window itself this does nothing.
    void cleanup() { w_.reset(); }

    void startUp()
    {
        const ViewState& s = w_->state();
        QCOMPARE(s.Sost, 1);
        QCOMPARE(s.Shag, 1.1);
        QCOMPARE(s.Mah, 1.0);
        QCOMPARE(s.SmeX, 0.0);
        QCOMPARE(s.SmeY, 0.0);
        QCOMPARE(s.Ns, 1);
        QCOMPARE(s.Otob, 1);
        QCOMPARE(s.Req, 1);
        QCOMPARE(s.SisKor, 1);
        QCOMPARE(s.VyhodZ, 2);
        QCOMPARE(s.Peryv, 0);
        QCOMPARE(s.Vys, 100.0);
        QCOMPARE(s.KolSt1 + s.KolSt2 + s.Mas1Count + s.Mas2Count, 0);
        const QSize outer = w_->frameGeometry().size();
        // The ratio comes from the outer size, frame included, divided in single precision and
        // then widened. Dividing in double would differ by more than QCOMPARE's tolerance for
        // doubles.
        QCOMPARE(s.Sir / s.Vys, double(float(outer.width()) / float(outer.height())));

        QCOMPARE(w_->windowTitle(), QString::fromStdString(vmsg::kWindowCaption));
        QCOMPARE(w_->size(), QSize(752, 485));
        // Equal minimum and maximum sizes mean the window cannot be resized; the pixel positions
        // in these tests depend on 752 by 485.
        QCOMPARE(w_->minimumSize(), w_->maximumSize());
        QVERIFY(!(w_->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const QRect screen = w_->screen()->geometry();
        // One pixel of slack, because the centre of a rectangle with an even side is rounded to a
        // whole pixel.
        QVERIFY(std::abs(w_->frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(std::abs(w_->frameGeometry().center().y() - screen.center().y()) <= 1);

        // Until a first file is read there is nothing to move, scale or draw over, and one button
        // is offered.
        QCOMPARE(visibleButtons(), std::vector<K>{K::ZagF1});
        const std::pair<K, std::string> captions[] = {
            {K::ZagF1, "Загрузить файл №1 и нарисовать"}, {K::ZagF2, "Загрузить файл №2 и нарисовать"},
            {K::PerY, "Переместить по оси Y"},          {K::PerX, "Переместить по оси Х"},
            {K::Mash, "Масштаб"},                       {K::SkrytKn, "Скрыть кнопки"},
            {K::TekstProg, "Без текста"},               {K::OsiXYZ, "Координаты XY"},
            {K::VrZam, "Время замедления = 1"},         {K::VklZam, "Прорисовка с замедлением"},
            {K::HagIzm, "Шаг = 1,1"},                   {K::Napr, "Увеличение"}};
        for (const auto& [k, caption] : captions)
            QCOMPARE(b(k)->text(), QString::fromStdString(caption));
        QCOMPARE(b(K::ZagF1)->geometry(), QRect(8, 424, 105, 57));
        QCOMPARE(b(K::ZagF2)->geometry(), QRect(120, 424, 113, 57));
        QCOMPARE(b(K::Napr)->geometry(), QRect(624, 360, 121, 57));
        QCOMPARE(b(K::VklZam)->font().pointSizeF(), 8.25);
        QCOMPARE(b(K::Mash)->font().pointSizeF(), 9.75);
        QVERIFY(b(K::Mash)->font().bold());

        // The first showing is a repaint: the grid and nothing else.
        QTRY_VERIFY(w_->platformRepaints() >= 1);
        // Column 376 is the middle of 752, where h = 0 has its grid line. Column 300 is at about h
        // = -31, between the lines at -50 and -25.
        QCOMPARE(w_->picture().pixel(376, 30), qRgb(0, 100, 0));
        QCOMPARE(w_->picture().pixel(300, 30), qRgb(0, 0, 0));
        QCOMPARE(rec_.lines(kColourFile1).size(), 0u);
    }

    void gcodeProgramThroughTheButtonNotesWhatWasNotUnderstood()
    {
        // A rapid across at Y 0 to X 50, then a feed on to X 100 under G41.
        dialogs_.files.push_back(write("p.nc", "%\r\nG0 X0 Y0\r\nX50\r\nG41 G1 X100 (comp)\r\nM30"));
        // Nothing ends this program with a CR LF, and the one message expected below is the G-code
        // note.
        b(K::ZagF1)->click();
        QCOMPARE(w_->state().Ns, 2);
        QCOMPARE(dialogs_.shown.size(), std::size_t(1));
        QCOMPARE(dialogs_.shown[0].style, MessageStyle::Information);
        QCOMPARE(dialogs_.shown[0].title, vmsg::kGcodeTitle);
        QCOMPARE(dialogs_.shown[0].text,
                 vmsg::kGcodeNotePrefix + vmsg::kGcodeCompensation + " (строк: 1, первая — 4).");
        // Columns (h + Sir) / (2 Sir) * 752: h 25 at 436, h 75 at 557.
        QTRY_COMPARE(w_->picture().pixel(436, 242), qRgb(128, 0, 0));
        // Row 242 is v = 0: (100 - 0) / 200 * 485 = 242.5. The rapid is drawn at half the
        // brightness of the feed, 128 against 255.
        QCOMPARE(w_->picture().pixel(557, 242), qRgb(255, 0, 0));
        // The picture is the window's own image; grab() renders the widget, so this checks that
        // the image also reaches the screen unchanged.
        const QImage shown = w_->grab().toImage();
        QCOMPARE(shown.pixel(436, 242), qRgb(128, 0, 0));
        QCOMPARE(shown.pixel(557, 242), qRgb(255, 0, 0));
    }

    void loadingThroughTheButtons()
    {
        dialogs_.files.push_back(write("one.txt", "X0 Y0\r\nX50 Y0"));
        b(K::ZagF1)->click();
        QCOMPARE(w_->state().Ns, 2);
        // A successful read hides the whole set of buttons, not just the one pressed.
        QVERIFY(visibleButtons().empty());
        // The uncovered place of the button is repainted: the contour shows.
        QTRY_COMPARE(w_->picture().pixel(400, 242), qRgb(255, 0, 0));
        QCOMPARE(w_->state().VyhodZ, 2);

        doubleClick();
        QVERIFY(b(K::ZagF2)->isVisible());
        // No path is queued at this point, so the scripted dialog returns none. The state and the
        // button must stay as they were.
        b(K::ZagF2)->click(); // cancelled
        QCOMPARE(w_->state().Ns, 2);
        QCOMPARE(w_->state().KolSt2, 0);
        QVERIFY(b(K::ZagF2)->isVisible());

        // Two paths are queued: the click below takes the bad one, the space key further down
        // takes the good one. "Y-" is a sign without a number, so the second line cannot be
        // converted.
        dialogs_.files.push_back(write("bad.txt", "X1\r\nX2 Y-"));
        dialogs_.files.push_back(write("two.txt", "X10 Y-50\r\nX10 Y50\r\n"));
        b(K::ZagF2)->click();
        // A refused file does not advance Ns, and its button stays for another try.
        QCOMPARE(w_->state().Ns, 2);
        QVERIFY(b(K::ZagF2)->isVisible());
        // Chosen from the keyboard: the focus stays with the window, not on the
        // next button, where a space press would shift the view.
        QApplication::setActiveWindow(w_.get());
        // hasFocus() needs an active window, hence the activation just before and the wait just
        // after.
        b(K::ZagF2)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(b(K::ZagF2)->hasFocus());
        QTest::keyClick(b(K::ZagF2), Qt::Key_Space);
        QCOMPARE(w_->state().Ns, 3);
        QCOMPARE(w_->state().KolSt2, 2);
        QVERIFY(!b(K::ZagF2)->isVisible());
        // Qt moves the focus on when the focused button is hidden. Here it must end on the window,
        // so that a second space presses nothing.
        QCOMPARE(QApplication::focusWidget(), w_.get());
        // SmeY is the value to watch, as a press on a button that moves the view along Y would
        // alter it.
        const double shiftBefore = w_->state().SmeY;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(w_->state().SmeY, shiftBefore);

        QVERIFY(b(K::Mash)->isVisible()); // the others stay as they were
        // The first file and the cancelled dialog left no message. The refused file gives a plain
        // one without a title; two.txt ends in CR LF, which counts as one blank line.
        QCOMPARE(dialogs_.shown,
                 (std::vector<ShownMessage>{
                     {"Произошла ошибка преобразования по координате Y в строке под номером 2", MessageStyle::Plain,
                      ""},
                     {"Во втором файле было убрано 1 пустых строчек.", MessageStyle::Information,
                      "Информация для пользователя."}}));
        // Column 400 is h = 10, where file no. 2 runs down; row 300 is v = -23.7, within its range
        // of -50 to 50.
        QTRY_COMPARE(w_->picture().pixel(400, 300), qRgb(0, 150, 255));
    }

    void hiddenButtonLeavesTheFocusWithTheWindowAfterADialog()
    {
        // A file dialog takes the activation away while the file is read; the
        // window, active again, must not give the focus to the next button.
        struct ActivatingDialogs : ScriptedDialogs {
            std::string showFileDialog(const FileRequest& request) override
            {
                // The widget lives until this function returns, so the main window has lost the
                // activation by the time the file is read and the button hidden.
                QWidget dialog;
                dialog.show();
                QApplication::setActiveWindow(&dialog);
                return ScriptedDialogs::showFileDialog(request);
            }
        } dialogs;
        // From here on paths go to the local queue, not to dialogs_.files.
        w_->setDialogs(&dialogs);
        dialogs.files.push_back(write("one.txt", "X0 Y0\r\nX50 Y0"));
        b(K::ZagF1)->click();
        doubleClick();
        // The dialog of the first read took the activation, and a button cannot gain the focus in
        // an inactive window.
        QApplication::setActiveWindow(w_.get());
        b(K::ZagF2)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(b(K::ZagF2)->hasFocus());
        dialogs.files.push_back(write("two.txt", "X10 Y-50\r\nX10 Y50"));
        QTest::keyClick(b(K::ZagF2), Qt::Key_Space);
        QCOMPARE(w_->state().Ns, 3);
        // Activation makes Qt restore the focus the window remembers; this is the moment at which
        // a neighbouring button could receive it.
        QApplication::setActiveWindow(w_.get());
        QTRY_COMPARE(QApplication::activeWindow(), w_.get());
        QCOMPARE(QApplication::focusWidget(), w_.get());
    }

    void commandLineFilesReadAsTheButtonsWould()
    {
        // a.txt ends in CR LF and gives the blank-line message, b.txt does not. The files are
        // taken in the order given, as no. 1 and no. 2.
        w_->openFiles({write("a.txt", "X1 Y1\r\n"), write("b.txt", "X2 Y2")});
        QCOMPARE(w_->state().Ns, 3);
        QCOMPARE(w_->state().KolSt1, 1);
        QCOMPARE(w_->state().KolSt2, 1);
        QVERIFY(visibleButtons().empty());
        QCOMPARE(dialogs_.texts(), std::vector<std::string>{"В первом файле было убрано 1 пустых строчек."});
        QCOMPARE(dialogs_.fileDialogsShown, 0);
    }

    void controlsRedrawAsTheTableSays_data()
    {
        // Button numbers are passed as int, a type the test data accepts without registering the
        // enum. The caption column is what the button reads after one press from the starting
        // state.
        QTest::addColumn<int>("knopka");
        QTest::addColumn<bool>("redraw");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Napr") << int(K::Napr) << false << "Уменьшение";
        QTest::newRow("HagIzm") << int(K::HagIzm) << false << "Шаг = 1,2";
        QTest::newRow("Mash") << int(K::Mash) << true << "Масштаб";
        QTest::newRow("PerX") << int(K::PerX) << true << "Переместить по оси Х";
        QTest::newRow("PerY") << int(K::PerY) << true << "Переместить по оси Y";
        // Choosing the axes changes the caption and leaves the picture alone, like the step, the
        // direction and the delay.
        QTest::newRow("OsiXYZ") << int(K::OsiXYZ) << false << "Координаты XZ";
        QTest::newRow("TekstProg") << int(K::TekstProg) << true << "Вывод текста";
        QTest::newRow("VrZam") << int(K::VrZam) << false << "Время замедления = 2";
    }

    void controlsRedrawAsTheTableSays()
    {
        QFETCH(int, knopka);
        QFETCH(bool, redraw);
        QFETCH(QString, caption);
        loadAndShowButtons(pointsFile(3));
        // Lets events still pending from the loading run out, so they do not add to the cleared
        // record or to the repaint count.
        QCoreApplication::processEvents();
        rec_.ops.clear();
        const int repaints = w_->platformRepaints();
        QTest::mouseClick(b(K(knopka)), Qt::LeftButton);
        // Run once more so that a repaint the press had merely scheduled would be seen by the
        // checks below.
        QCoreApplication::processEvents();
        QCOMPARE(b(K(knopka))->text(), caption);
        // A redraw clears the picture once, so the number of clearings is the number of redraws;
        // two would mean the same press drew twice.
        QCOMPARE(count(Kind::Clear), redraw ? 1u : 0u);
        // The button's own look changing is no repaint of the picture.
        QCOMPARE(w_->platformRepaints(), repaints);
    }

    void skrytKnHidesEveryButton()
    {
        loadAndShowButtons(pointsFile(3));
        b(K::SkrytKn)->click();
        QVERIFY(visibleButtons().empty());
        doubleClick();
        // The twelve in kAll less ZagF1, whose file has been read.
        QCOMPARE(visibleButtons().size(), 11u);
    }

    void animationRunsToItsEndWithRealEvents()
    {
        loadAndShowButtons(pointsFile(25));
        const int repaints = w_->platformRepaints();
        // The event processing is not replaced here, so real events are handled at the pauses
        // while the drawing runs inside this click.
        b(K::VklZam)->click();
        QCOMPARE(sinceLastClear(kColourFile1), 24u);
        QCOMPARE(w_->state().VyhodZ, 1);
        // One delay of 1 for each of the 24 segments, the starting value of Req.
        QCOMPARE(sleeps_, std::vector<int>(24, 1));
        QVERIFY(visibleButtons().empty());
        // Hiding the buttons at the start must not turn into a platform repaint, which would draw
        // the whole contour at once and stop the animation.
        QCOMPARE(w_->platformRepaints(), repaints);
        QVERIFY(!w_->animating());
        // A repaint afterwards draws the whole picture and sets the stop flag.
        expose();
        QCOMPARE(w_->platformRepaints(), repaints + 1);
        QCOMPARE(w_->state().VyhodZ, 2);
    }

    void clicksHoldAndRelease()
    {
        loadAndShowButtons(pointsFile(25));
        // The hold is set before the drawing starts and takes effect at its first pause.
        click();
        QCOMPARE(w_->state().Peryv, 2);
        std::vector<std::pair<bool, std::size_t>> rounds;
        w_->setEventProcessing([&](bool wait) {
            // Noted before the click, so each entry shows the state in which the drawing asked for
            // events.
            rounds.emplace_back(wait, sinceLastClear(kColourFile1));
            if (wait)
                click();
        });
        b(K::VklZam)->click();
        using R = std::vector<std::pair<bool, std::size_t>>;
        // Pauses come after the 10th and 20th points, that is after 9 and 19 segments. A pause
        // first handles events without waiting; the waiting round follows because the drawing is
        // held. The click there releases it, so the pause at 19 has no second round.
        QCOMPARE(rounds, (R{{false, 9}, {true, 9}, {false, 19}}));
        QCOMPARE(sinceLastClear(kColourFile1), 24u);
    }

    void doubleClickDuringAHoldStopsWithoutText()
    {
        loadAndShowButtons(pointsFile(25));
        // Switches the text on; without it the check for missing text below would prove nothing.
        b(K::TekstProg)->click();
        click();
        QCOMPARE(w_->state().Peryv, 2);
        int rounds = 0;
        w_->setEventProcessing([&](bool wait) {
            ++rounds;
            if (wait)
                doubleClick();
        });
        b(K::VklZam)->click();
        // One round without waiting, one waiting; the double-click in the second ends the drawing,
        // and no further round is asked for.
        QCOMPARE(rounds, 2);
        QCOMPARE(sinceLastClear(kColourFile1), 9u);
        QVERIFY(!textSinceLastClear());
        QCOMPARE(w_->state().VyhodZ, 2);
        // The double-click has also released the hold, so a drawing started next would not stop at
        // its first pause.
        QCOMPARE(w_->state().Peryv, 1);
        QCOMPARE(visibleButtons().size(), 11u);
        QVERIFY(!b(K::ZagF1)->isVisible());
    }

    void repaintDuringAHoldDrawsAllAndEndsAfterTheClick()
    {
        loadAndShowButtons(pointsFile(25));
        click();
        std::vector<std::size_t> waits;
        w_->setEventProcessing([&](bool wait) {
            if (!wait)
                return;
            // The first entry is the held drawing at its pause, the second the full contour of 24
            // that the repaint put in its place.
            waits.push_back(sinceLastClear(kColourFile1));
            if (waits.size() == 1)
                expose();
            else
                click();
        });
        const std::size_t clearsBefore = count(Kind::Clear);
        b(K::VklZam)->click();
        QCOMPARE(waits, (std::vector<std::size_t>{9, 24}));
        QCOMPARE(count(Kind::Clear), clearsBefore + 2); // the drawing's frame and the repaint
        QCOMPARE(sinceLastClear(kColourFile1), 24u);    // nothing drawn after the repaint
        // The repaint has set the flag to 2, and the released drawing leaves without adding its
        // remaining segments.
        QCOMPARE(w_->state().VyhodZ, 2);
    }

    void drawingStartedAtAPausePointReplacesTheRunningOne()
    {
        loadAndShowButtons(pointsFile(25));
        click();
        bool restarted = false;
        // The flag restarted makes the handler act once. The new drawing calls this same handler
        // at its own pauses, and without the flag it would start another inside itself.
        w_->setEventProcessing([&](bool wait) {
            if (!wait || restarted)
                return;
            restarted = true;
            doubleClick();             // buttons back, drawing asked to stop
            b(K::VklZam)->click();     // and a new one runs to its end in here
        });
        const std::size_t clearsBefore = count(Kind::Clear);
        b(K::VklZam)->click();
        QVERIFY(restarted);
        // One clearing for each of the two drawings, and none when the older one resumes.
        QCOMPARE(count(Kind::Clear), clearsBefore + 2);
        QCOMPARE(sinceLastClear(kColourFile1), 24u); // the older drawing added nothing after it
        // The value a drawing run to its end leaves, not the 2 of a stopped one: the older drawing
        // must not overwrite what the newer one left.
        QCOMPARE(w_->state().VyhodZ, 1);
        QVERIFY(!w_->animating());
    }

    void vrZamGoesOneZeroOne()
    {
        loadAndShowButtons(pointsFile(12));
        // Turns the direction to decreasing for the presses that follow.
        b(K::Napr)->click();
        b(K::VrZam)->click();
        QCOMPARE(b(K::VrZam)->text(), QStringLiteral("Время замедления = 0"));
        QCOMPARE(w_->state().Req, 0);
        // Still decreasing, yet 0 goes to 1 and not to -1, so a negative delay cannot arise.
        b(K::VrZam)->click();
        QCOMPARE(b(K::VrZam)->text(), QStringLiteral("Время замедления = 1"));
        // Back to increasing, which takes the delay from 1 to 2. Twelve points then give eleven
        // delays of 2.
        b(K::Napr)->click();
        b(K::VrZam)->click();
        b(K::VklZam)->click();
        QCOMPARE(sleeps_, std::vector<int>(11, 2));
    }

    void closingDuringADrawingEndsIt()
    {
        loadAndShowButtons(pointsFile(40));
        int rounds = 0;
        w_->setEventProcessing([&](bool) {
            ++rounds;
            // Closed at the first pause, after 9 segments; 40 points would have had more pauses,
            // but no further round is asked for.
            w_->close();
        });
        b(K::VklZam)->click();
        QCOMPARE(rounds, 1);
        QCOMPARE(sinceLastClear(kColourFile1), 9u);
        QVERIFY(!w_->isVisible());
        QVERIFY(!w_->animating());
    }

    void destroyingTheWindowDuringADrawingEndsIt()
    {
        loadAndShowButtons(pointsFile(40));
        click(); // held: the window goes while the drawing waits
        // Becomes null by itself when the window is destroyed, which lets the test check the
        // destruction without touching the window.
        QPointer<Vidrel> guard(w_.get());
        int rounds = 0;
        w_->setEventProcessing([&](bool) {
            ++rounds;
            // The window is destroyed while its own VklZam() is still on the stack, so after event
            // processing the drawing must find out that the window is gone before it uses a
            // member.
            w_.reset();
        });
        // Called directly, so that no button, itself a child of the window, has a click in
        // progress when it is destroyed.
        guard->VklZam();
        QVERIFY(guard.isNull());
        // Held or not, the first round at a pause does not wait. The window goes in that round,
        // and the waiting one must not follow.
        QCOMPARE(rounds, 1);
        QCOMPARE(sinceLastClear(kColourFile1), 9u);
    }

    void wheelZoomsAroundThePointer()
    {
        loadAndShowButtons(pointsFile(3));
        rec_.ops.clear();
        // A reference to the live state: the values read after the event are the new ones, while h
        // and v below keep the old point.
        const ViewState& s = w_->state();
        const QPointF at(188, 121.25); // a quarter in from the top left
        // The view reaches Sir * Mah to the left of SmeX and Vys * Mah above SmeY. A quarter of
        // the window in from the corner is half of that, which gives the point under the pointer.
        const double h = s.SmeX - s.Sir * s.Mah / 2, v = s.SmeY + s.Vys * s.Mah / 2;
        // An angle of 120 is one notch of a usual wheel; the event is built by hand to give it an
        // exact position.
        QWheelEvent up(at, w_->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(w_.get(), &up);
        // One notch divides the scale by the step, 1.1 at the start.
        QCOMPARE(s.Mah, 1 / 1.1);
        // The same formulas with the new centre and scale must give the old point; the tolerance
        // covers rounding only.
        QVERIFY(std::abs(s.SmeX - s.Sir * s.Mah / 2 - h) < 1e-9);
        QVERIFY(std::abs(s.SmeY + s.Vys * s.Mah / 2 - v) < 1e-9);
        QCOMPARE(count(Kind::Clear), 1u);
    }

    void keyFFitsTheContours()
    {
        loadAndShowButtons("X1000 Y500\r\nX3000 Y700");
        rec_.ops.clear();
        QTest::keyClick(b(K::Mash), Qt::Key_F); // wherever the focus is
        // The middle of the extent: (1000 + 3000) / 2 = 2000 and (500 + 700) / 2 = 600.
        QCOMPARE(w_->state().SmeX, 2000.0);
        QCOMPARE(w_->state().SmeY, 600.0);
        // Sir * Mah is half the visible width, and the contour reaches 1000 to either side of its
        // centre.
        QVERIFY(w_->state().Sir * w_->state().Mah >= 1000);
        QCOMPARE(count(Kind::Clear), 1u);
        bool red = false; // the line runs through the centre
        // The centre lies at row 242; a few rows on both sides allow for rounding and for the
        // slope of the line.
        for (int y = 238; y <= 246; ++y)
            red = red || w_->picture().pixel(376, y) == qRgb(255, 0, 0);
        QVERIFY(red);
    }

    void imageCanvasWritesTextInItsOneColour()
    {
        QImage image(200, 40, QImage::Format_RGB32);
        ImageCanvas canvas(image);
        canvas.clear();
        canvas.setCoordinates(0, 0, 100, 100);
        canvas.setTextPosition(0, 0);
        canvas.textLine("N      1 X10.5 Контур");
        // Smoothed letters would have edge pixels of mixed tones. A zero count of other colours
        // shows there are none, and the lower bound on text pixels shows that something was
        // written.
        int text = 0, other = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (p == qRgb(128, 255, 128))
                    ++text;
                else if (p != qRgb(0, 0, 0))
                    ++other;
            }
        QVERIFY(text > 20);
        QCOMPARE(other, 0);
    }

    void imageCanvasCutsLinesAtTheEdges()
    {
        QImage image(100, 50, QImage::Format_RGB32);
        ImageCanvas canvas(image);
        canvas.clear();
        // Clearing touches the whole image. Taking the changed area also resets it, so the later
        // check covers the lines alone.
        QCOMPARE(canvas.takeDirty(), image.rect());
        // One unit to a pixel; coordinates ending in .5 name the middle of a pixel, so 10.5 is row
        // 10 without doubt in rounding.
        canvas.setCoordinates(0, 0, 100, 50); // pixels, y downwards
        canvas.line(-1e12, 10.5, 1e12, 10.5, kColourFile1); // far beyond both edges
        canvas.line(20.5, 1e9, 20.5, -1e9, kColourFile2);    // the other way, over it
        canvas.line(std::nan(""), 0, 5, 5, kColourGrid);     // not drawn at all
        canvas.line(1e20, 1e20, 2e20, 2e20, kColourGrid);    // wholly outside
        canvas.setCoordinates(0, 0, 0, 0);                   // degenerate: the last one stays
        canvas.line(3.5, 40.5, 3.5, 40.5, kColourGrid);      // a single pixel
        int red = 0, blue = 0, grid = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb p = image.pixel(x, y);
                red += p == qRgb(255, 0, 0);
                blue += p == qRgb(0, 150, 255);
                grid += p == qRgb(0, 100, 0);
            }
        // The row has 100 pixels, and the second line has painted over the one at column 20. The
        // blue line fills the 50 rows. The one grid pixel is the single point, so the NaN line and
        // the one outside left nothing.
        QCOMPARE(red, 99); // row 10 but the crossing
        QCOMPARE(blue, 50);
        QCOMPARE(grid, 1);
        QCOMPARE(image.pixel(20, 10), qRgb(0, 150, 255));
        QCOMPARE(image.pixel(3, 40), qRgb(0, 100, 0));
        // A full row and a full column together span the whole image; the second call finds
        // nothing new.
        QCOMPARE(canvas.takeDirty(), image.rect());
        QCOMPARE(canvas.takeDirty(), QRect());
        // Ends so far off that the cut loses its digits: cut to the image all
        // the same (uncut, the ends would run the pixel loop for ever).
        canvas.line(-1e300, 1e300, 1e300, -1e300, kColourGrid);
        QVERIFY(!canvas.takeDirty().isEmpty());
    }

    void keyFInTheRussianLayout()
    {
        loadAndShowButtons("X1000 Y500\r\nX3000 Y700");
        // On a Russian layout the F key gives this Cyrillic letter, with a key code different from
        // Qt::Key_F. The event is therefore built by hand and must fit the view just as F does.
        QKeyEvent key(QEvent::KeyPress, 0x0410, Qt::NoModifier, QStringLiteral("а"));
        QApplication::sendEvent(w_.get(), &key);
        QCOMPARE(w_->state().SmeX, 2000.0);
    }

    void pngModeDrawsTheGridAndBothContours()
    {
        CommandLine cl;
        cl.out = dir_.filePath("p.png").toStdString();
        // File no. 1 across at Y 10, file no. 2 down at X 10 over it.
        cl.files = {write("a.txt", "X-100 Y10\r\nX100 Y10"), write("b.txt", "X10 Y-90\r\nX10 Y90")};
        // Stands in for the error output, where the command line's messages go instead of message
        // boxes.
        std::ostringstream err;
        CommandLineDialogs d(vmsg::kProgramName, err);
        QCOMPARE(writePng(cl, d), 0);
        QCOMPARE(err.str(), std::string());
        QImage png(QString::fromStdString(cl.out));
        QCOMPARE(png.size(), QSize(752, 485));
        // Rows and columns: (100 - v) / 200 * 485 and (h + Sir) / (2 Sir) * 752.
        QCOMPARE(png.pixel(100, 60), qRgb(0, 100, 0));  // v = 75
        QCOMPARE(png.pixel(376, 30), qRgb(0, 100, 0));  // h = 0
        QCOMPARE(png.pixel(436, 30), qRgb(0, 100, 0));  // h = 25
        QCOMPARE(png.pixel(100, 30), qRgb(0, 0, 0));
        // Row 218 is v = 10: 90 / 200 * 485 = 218.25. Column 300 is about h = -31, left of the
        // crossing with file no. 2.
        QCOMPARE(png.pixel(300, 218), qRgb(255, 0, 0)); // file no. 1
        QCOMPARE(png.pixel(400, 300), qRgb(0, 150, 255)); // file no. 2
        QCOMPARE(png.pixel(400, 218), qRgb(0, 150, 255)); // drawn last, over file no. 1
    }

    void pngModeDrawsGcodeRapidsDimAndArcsRound()
    {
        CommandLine cl;
        cl.out = dir_.filePath("g.png").toStdString();
        // File no. 1 (LF): a rapid along Y 10 to X -20, a feed on to X 100,
        // a circle of 21 around (60, -40), cutter compensation not understood.
        // File no. 2 (CR LF): down X 10, a rapid from Y -90 to -60, a feed on.
        cl.files = {write("a.nc", "%\n(part)\nG0 X-100 Y10\nX-20\nG41 G1 X100\nG0 X39 Y-40\nG2 I21 J0 ; circle\nM30\n"),
                    write("b.nc", "G1 X10 Y-90\r\nG0 Y-60\r\nG1 Y90")};
        std::ostringstream err;
        CommandLineDialogs d(vmsg::kProgramName, err);
        QCOMPARE(writePng(cl, d), 0);
        // The blank last line of a program is not reported.
        QCOMPARE(err.str(), vmsg::kGcodeTitle + ": " + vmsg::kGcodeNotePrefix + vmsg::kGcodeCompensation + " (строк: 1, первая — 5).\n");
        QImage png(QString::fromStdString(cl.out));
        // Looks at a block of three by three pixels, since rounding can put a point of the arc one
        // pixel aside. The point tested must not lie at the edge of the image.
        const auto near = [&png](int x, int y, QRgb colour) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (png.pixel(x + dx, y + dy) == colour)
                        return true;
            return false;
        };
        // Rows and columns: (100 - v) / 200 * 485 and (h + Sir) / (2 Sir) * 752.
        QCOMPARE(png.pixel(200, 218), qRgb(128, 0, 0));   // h -72.6 on the rapid
        QCOMPARE(png.pixel(330, 218), qRgb(255, 0, 0));   // h -18.7 on the feed
        // The circle starts at (39, -40) with its centre 21 to the right; as no end point is
        // given, it returns to its start. Its left end is at row 140 / 200 * 485 = 339.5.
        QVERIFY(near(470, 339, qRgb(255, 0, 0)));          // the circle's left end (39, -40)
        QVERIFY(near(572, 339, qRgb(255, 0, 0)));          // its right end (81, -40)
        QVERIFY(near(521, 288, qRgb(255, 0, 0)));          // its top (60, -19)
        QCOMPARE(png.pixel(521, 339), qRgb(0, 0, 0));      // its centre stays black
        // Row 424 lies between Y -90 and -60, the rapid part. The dimmed colour is half of file
        // no. 2's own: 75 for 150, 128 for 255.
        QCOMPARE(png.pixel(400, 424), qRgb(0, 75, 128));  // v -75 on the rapid of file no. 2
        QCOMPARE(png.pixel(400, 300), qRgb(0, 150, 255)); // v -23.7 on its feed
    }

    void pngModeRefusesABadFile()
    {
        CommandLine cl;
        cl.out = dir_.filePath("q.png").toStdString();
        cl.files = {write("a.txt", "X1"), write("b.txt", "X-")};
        std::ostringstream err;
        CommandLineDialogs d(vmsg::kProgramName, err);
        // The first file is good and the second is not, so one bad file refuses the whole picture:
        // the result is 1 and no output file is left.
        QCOMPARE(writePng(cl, d), 1);
        // A message without a title is preceded by the program's name, one with a title by that
        // title, as in the G-code test.
        QCOMPARE(err.str(), std::string("Skettan: Произошла ошибка преобразования по координате Х в строке под "
                                        "номером 1\n"));
        QVERIFY(!QFile::exists(dir_.filePath("q.png")));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        // Where this is false the test ends after checking it, and the columns that follow are
        // mere fillers.
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("png");
        QTest::addColumn<int>("sisKor");
        QTest::addColumn<bool>("text");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("fit");
        QTest::newRow("window") << QStringList{} << true << false << 1 << false << 0 << false;
        QTest::newRow("two files") << QStringList{"a", "b"} << true << false << 1 << false << 2 << false;
        QTest::newRow("three files") << QStringList{"a", "b", "c"} << false << false << 1 << false << 0 << false;
        // An option meant for the picture is refused without --png.
        QTest::newRow("window option") << QStringList{"--text", "a"} << false << false << 1 << false << 0 << false;
        QTest::newRow("png") << QStringList{"--png", "o.png", "a"} << true << true << 1 << false << 1 << false;
        QTest::newRow("png all") << QStringList{"--png", "o.png", "--view", "yz", "--text", "a", "b"} << true
                                 << true << 3 << true << 2 << false;
        QTest::newRow("png xz") << QStringList{"--png", "o.png", "--view", "xz", "a"} << true << true << 2 << false
                                << 1 << false;
        // The window may start without a file, the PNG mode may not.
        QTest::newRow("png no file") << QStringList{"--png", "o.png"} << false << true << 1 << false << 0 << false;
        QTest::newRow("png no out") << QStringList{"--png"} << false << true << 1 << false << 0 << false;
        QTest::newRow("bad view") << QStringList{"--png", "o.png", "--view", "zz", "a"} << false << true << 1
                                  << false << 0 << false;
        QTest::newRow("png fit") << QStringList{"--png", "o.png", "--fit", "a"} << true << true << 1 << false << 1
                                 << true;
        QTest::newRow("fit twice") << QStringList{"--png", "o.png", "--fit", "--fit", "a"} << false << true << 1
                                   << false << 0 << false;
        QTest::newRow("unknown") << QStringList{"--png", "o.png", "--fast", "a"} << false << true << 1 << false << 0
                                 << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, valid);
        std::vector<std::string> a;
        for (const QString& s : args)
            a.push_back(s.toStdString());
        const auto cl = parseCommandLine(a);
        QCOMPARE(cl.has_value(), valid);
        // A refused command line has no value to look into, so the remaining columns are not
        // compared.
        if (!cl)
            return;
        QTEST(cl->png, "png");
        QTEST(int(cl->SisKor), "sisKor");
        QTEST(cl->text, "text");
        QTEST(int(cl->files.size()), "files");
        QTEST(cl->fit, "fit");
    }

    void screenshot()
    {
        // A trace-like pair: an outer loop and an inner one, with the text;
        // or the files named in SKETTAN_SCREENSHOT_FILES ("outer:inner"),
        // fitted into view, for the picture of the documentation.
        std::string outer, inner;
        // Steps of 5 degrees: t = i * pi / 36, and i = 72 is a full turn, so the 73rd point falls
        // on the first and closes the loop.
        for (int i = 0; i <= 72; ++i) {
            const double t = i * 3.14159265358979 / 36;
            outer += "X" + std::to_string(std::lround(120 * std::cos(t))) + " Y"
                     + std::to_string(std::lround(70 * std::sin(t))) + " Z0\r\n";
            inner += "N" + std::to_string(i + 1) + " X" + std::to_string(std::lround(90 * std::cos(t))) + " Y"
                     + std::to_string(std::lround(45 * std::sin(t))) + " Z-5\r\n";
        }
        const QStringList given = qEnvironmentVariable("SKETTAN_SCREENSHOT_FILES").split(':', Qt::SkipEmptyParts);
        auto contents = [](const QString& path) {
            QFile f(path);
            // A file that cannot be opened gives an empty string.
            return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
        };
        // Any number of names other than two leaves the built-in loops in use.
        if (given.size() == 2) {
            outer = contents(given[0]);
            inner = contents(given[1]);
        }
        loadAndShowButtons(outer);
        dialogs_.files.push_back(write("inner.txt", inner));
        b(K::ZagF2)->click();
        QCOMPARE(w_->state().Ns, 3);
        // Files from outside can lie anywhere and are fitted into view; the built-in loops lie
        // within the starting view and are shown with the text instead.
        if (given.size() == 2)
            QTest::keyClick(w_.get(), Qt::Key_F);
        else
            b(K::TekstProg)->click();
        QCoreApplication::processEvents();
        const QImage shot = w_->grab().toImage();
        // grab() includes the child buttons, picture() does not. The two must therefore differ at
        // the middle of a visible button.
        QVERIFY(shot.pixel(b(K::Mash)->geometry().center()) != qRgb(0, 0, 0)); // buttons drawn over the picture
        QVERIFY(w_->picture().pixel(b(K::Mash)->geometry().center()) != shot.pixel(b(K::Mash)->geometry().center()));
        // Without the variable the test still runs its checks but leaves no file.
        if (const QByteArray path = qgetenv("SKETTAN_SCREENSHOT"); !path.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(path)));
    }
};

// Supplies main() with a QApplication, which the widgets need. The include below it brings in the
// meta-object code, needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestVidrel)
#include "test_vidrel.moc"
