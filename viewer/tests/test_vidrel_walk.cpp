// The window's figures box (S), extents frame (B), walk from a marked point
// (arrows, PageDown, PageUp, Home, End, Ctrl+G) and measure (Shift +
// right-click) on the offscreen platform, as they reach the screen.

#include "projection.h"
#include "viewermessages.h"
#include "vidrel.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGrid = qRgb(0, 100, 0);
const QRgb kBlack = qRgb(0, 0, 0);

/// 250 points along X, 0.4 mm apart, at Y 10, with a heading line: point k
/// comes from line k + 1.
std::string walkFile()
{
    std::string text = "% walk\r\n";
    for (int k = 0; k < 250; ++k)
        text += "X" + std::to_string(k * 2 / 5) + "." + std::to_string(k * 2 % 5 * 2) + " Y10 Z0\r\n";
    return text;
}

} // namespace

class TestVidrelWalk : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<Vidrel> w_;
    ScriptedDialogs dialogs_;

    std::string write(const QString& name, const std::string& bytes)
    {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write a test file");
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName().toStdString();
    }
    void key(int code, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, code, mods, text);
        QApplication::sendEvent(w_.get(), &e);
    }
    void rightClick(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(w_.get(), Qt::RightButton, mods, at);
    }
    /// File no. 1 read and drawn.
    void load(const std::string& contents, std::string* written = nullptr)
    {
        const std::string path = write(QStringLiteral("one.txt"), contents);
        if (written)
            *written = path;
        dialogs_.files.push_back(path);
        const int repaints = w_->platformRepaints();
        w_->knopka(Knopka::ZagF1)->click();
        if (w_->state().Ns != 2)
            qFatal("file no. 1 not read");
        QTRY_VERIFY_WITH_TIMEOUT(w_->platformRepaints() > repaints, 5000);
        dialogs_.shown.clear();
    }
    /// Where the picture on screen shows a model point.
    QPoint pixelOf(double x, double y, double z) const
    {
        const ViewState& s = w_->state();
        double h, v;
        const ViewProjection p(s);
        p(x, y, z, h, v);
        return QPoint(static_cast<int>(std::floor((h - s.SmeX + s.Sir * s.Mah) / (2 * s.Sir * s.Mah) * kRisWidth)),
                      static_cast<int>(std::floor((s.SmeY + s.Vys * s.Mah - v) / (2 * s.Vys * s.Mah) * kRisHeight)));
    }
    QImage screen() const { return w_->grab().toImage(); }
    std::string readout() const { return w_->readout()->isVisible() ? w_->readout()->text().toStdString() : std::string(); }
    static std::string walkReadout(int point)
    {
        const int k = point - 1;
        const std::string x = std::to_string(k * 2 / 5) + "." + std::to_string(k * 2 % 5 * 2);
        const std::string shown = std::to_string(k * 2 / 5) + (k * 2 % 5 ? "," + std::to_string(k * 2 % 5 * 2) : "");
        return "Файл №1, точка " + std::to_string(point) + ", строка " + std::to_string(point + 1) + "\nX" + x
               + " Y10 Z0\nX = " + shown + "   Y = 10   Z = 0";
    }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        dialogs_ = ScriptedDialogs();
        w_ = std::make_unique<Vidrel>();
        w_->setDialogs(&dialogs_);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }
    void cleanup() { w_.reset(); }

    void keySShowsTheFigures()
    {
        key(Qt::Key_S, QStringLiteral("s"));
        QCOMPARE(dialogs_.shown, (std::vector<ShownMessage>{{"Ни один файл не считан.", MessageStyle::Information,
                                                             "Сведения о файлах"}}));
        std::string path;
        load("X0 Y0 Z0\r\nX10 Y0 Z0\r\nX10 Y10 Z-2\r\nX0 Y10 Z0\r\nX0 Y0 Z0", &path);
        // The Russian layout's letter on the same key.
        key(0x42b, QStringLiteral("ы"));
        const std::string text = "Файл №1: " + path + "\nСтрок (непустых): 5\nТочек: 5\n"
                                 "X: от 0,000 до 10,000 мм, размер 10,000 мм\nY: от 0,000 до 10,000 мм, размер 10,000 мм\n"
                                 "Z: от -2,000 до 0,000 мм, размер 2,000 мм\nДлина пути: 40,396 мм";
        QCOMPARE(dialogs_.shown, (std::vector<ShownMessage>{{text, MessageStyle::Information, "Сведения о файлах"}}));
        // File no. 2 after an empty line.
        dialogs_.files.push_back(write("two.txt", "X1 Y1 Z1"));
        w_->ZagF2();
        QCOMPARE(w_->state().Ns, 3);
        dialogs_.shown.clear();
        key(Qt::Key_S, QStringLiteral("S"), Qt::ShiftModifier);
        QCOMPARE(dialogs_.shown.size(), 1u);
        QVERIFY(dialogs_.shown[0].text.starts_with(text + "\n\nФайл №2: "));
        QVERIFY(dialogs_.shown[0].text.ends_with("\nZ: от 1,000 до 1,000 мм, размер 0,000 мм\nДлина пути: 0,000 мм"));
        // Ctrl+S is no key of these.
        dialogs_.shown.clear();
        key(Qt::Key_S, QStringLiteral("\x13"), Qt::ControlModifier);
        QVERIFY(dialogs_.shown.empty());
    }

    void keyBFramesTheExtents()
    {
        load("X-20 Y-10 Z0\r\nX30 Y-10 Z0\r\nX30 Y40 Z8");
        const QImage before = w_->picture();
        const QPoint lowLeft = pixelOf(-20, -10, 0), topRight = pixelOf(30, 40, 0);
        const QPoint topLeft(lowLeft.x(), topRight.y());
        const QPoint top(lowLeft.x() + 20, topRight.y()); // on the top edge, away from the contour and the grid
        QCOMPARE(screen().pixel(top), kBlack);
        QVERIFY(!w_->extentsFrame());
        key(Qt::Key_B, QStringLiteral("b"));
        QVERIFY(w_->extentsFrame());
        QImage shot = screen();
        QCOMPARE(shot.pixel(top), kGrid);
        QCOMPARE(shot.pixel(topLeft), kGrid);
        QCOMPARE(shot.pixel(topLeft + QPoint(0, 20)), kGrid); // the left edge
        QCOMPARE(shot.pixel(top + QPoint(0, 3)), kBlack);      // thin: one pixel
        QCOMPARE(shot.pixel(lowLeft + QPoint(20, 0)), kRed);   // behind the contour, as the grid is
        QCOMPARE(w_->picture(), before);                       // the picture stays the renderer's
        // A redraw keeps it as set.
        w_->knopka(Knopka::Mash); // no button shown: redraw by the wheel-less way
        w_->PerX();
        QVERIFY(w_->extentsFrame());
        const QPoint movedTop = pixelOf(-20 + 20 * 2 * w_->state().Sir / kRisWidth, 40, 0);
        QCOMPARE(screen().pixel(movedTop), kGrid);
        // The 3D view shows the box's edges: the top corner of the box at the far side.
        key(Qt::Key_I, QStringLiteral("i"));
        QCOMPARE(screen().pixel(pixelOf(-20, 40, 0)), kGrid);
        QCOMPARE(screen().pixel(pixelOf(-20, 40, 8)), kGrid);
        QCOMPARE(screen().pixel(pixelOf(-20, -10, 8)), kGrid);
        QCOMPARE(w_->picture().pixel(pixelOf(-20, -10, 8)), kBlack);
        // Off again with the Russian letter.
        key(0x418, QStringLiteral("и"));
        QVERIFY(!w_->extentsFrame());
        QCOMPARE(screen().pixel(pixelOf(-20, -10, 8)), kBlack);
    }

    void arrowsPagesHomeAndEndWalkTheFile()
    {
        load(walkFile());
        // Nothing marked: only Home has a meaning.
        key(Qt::Key_Right);
        QVERIFY(!w_->marked());
        QVERIFY(w_->readout()->isHidden());
        key(Qt::Key_Home);
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 1}}));
        QCOMPARE(readout(), walkReadout(1));
        QCOMPARE(w_->markedPoint(), std::optional<QPoint>(pixelOf(0, 10, 0)));

        struct Step {
            int key;
            int point;
        };
        const Step steps[] = {{Qt::Key_Right, 2},    {Qt::Key_Right, 3},     {Qt::Key_Left, 2},     {Qt::Key_PageDown, 102},
                              {Qt::Key_PageDown, 202}, {Qt::Key_PageDown, 250}, {Qt::Key_Right, 250}, {Qt::Key_PageUp, 150},
                              {Qt::Key_Home, 1},     {Qt::Key_Left, 1},      {Qt::Key_End, 250},    {Qt::Key_PageUp, 150}};
        for (const Step& st : steps) {
            key(st.key);
            QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, st.point}}));
            QCOMPARE(readout(), walkReadout(st.point));
            const double x = (st.point - 1) * 0.4;
            const QPoint at = pixelOf(x, 10, 0);
            QCOMPARE(w_->markedPoint(), std::optional<QPoint>(at));
            // The readout beside the mark, the mark's square around it.
            const QRect r = w_->readout()->geometry();
            QVERIFY(r.left() == at.x() + 14 || r.right() + 1 == at.x() - 14);
            QVERIFY(r.top() == at.y() + 14 || r.bottom() + 1 == at.y() - 14);
            const QImage shot = screen();
            QCOMPARE(shot.pixel(at + QPoint(-4, -4)), kWhite);
            QCOMPARE(shot.pixel(at + QPoint(4, 4)), kWhite);
        }
        QCOMPARE(w_->state().SmeX, 0.0); // every point in view: the view stayed

        // The marked segment, 0.4 mm long, in white over the red contour: to
        // point 150 from 149, not from 151.
        const ViewState& s = w_->state();
        const double unit = kRisWidth / (2 * s.Sir * s.Mah); // pixels per millimetre
        QVERIFY(unit > 2);
        key(Qt::Key_Right); // 151
        key(Qt::Key_Left);  // 150
        const QPoint at = pixelOf(149 * 0.4, 10, 0), from = pixelOf(148 * 0.4, 10, 0), after = pixelOf(150 * 0.4, 10, 0);
        QVERIFY(from.x() < at.x() && at.x() < after.x());
        const QImage shot = screen();
        for (int x = from.x(); x <= at.x(); ++x)
            QCOMPARE(shot.pixel(x, at.y()), kWhite);
        QCOMPARE(w_->picture().pixel(from.x(), at.y()), kRed);
        // Beyond the mark's square the contour is red again.
        QCOMPARE(shot.pixel(at.x() + 6, at.y()), kRed);
        QCOMPARE(shot.pixel(from.x() - 6, at.y()), kRed);

        // A key of the Parts' and any other key take the mark away.
        key(Qt::Key_Q, QStringLiteral("q"));
        QVERIFY(!w_->marked());
        QVERIFY(w_->readout()->isHidden());
        QCOMPARE(screen().pixel(from.x(), at.y()), kRed);
        key(Qt::Key_Right);
        QVERIFY(!w_->marked());
    }

    void theViewMovesOnlyWhenTheMarkWouldLeaveIt()
    {
        load("X0 Y0 Z0\r\nX10 Y0 Z0\r\nX1000 Y500 Z0\r\nX1010 Y500 Z0");
        key(Qt::Key_Home);
        key(Qt::Key_Right);
        QCOMPARE(w_->state().SmeX, 0.0);
        key(Qt::Key_Right); // point 3 lies far outside: the view moves onto it
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 3}}));
        QCOMPARE(w_->state().SmeX, 1000.0);
        QCOMPARE(w_->state().SmeY, 500.0);
        QCOMPARE(w_->markedPoint(), std::optional<QPoint>(pixelOf(1000, 500, 0)));
        QVERIFY(w_->readout()->isVisible());
        QVERIFY(readout().starts_with("Файл №1, точка 3, строка 3\n"));
        key(Qt::Key_Right); // still in view
        QCOMPARE(w_->state().SmeX, 1000.0);
        // The segment into the mark comes from outside the view: drawn up to the edge.
        const QImage shot = screen();
        const QPoint at = pixelOf(1010, 500, 0);
        QCOMPARE(shot.pixel(at.x() - 10, at.y()), kWhite);
    }

    void a_rightClickMarksForTheWalkToo()
    {
        load(walkFile());
        const QPoint p10 = pixelOf(9 * 0.4, 10, 0);
        rightClick(p10);
        QVERIFY(w_->marked());
        const int clicked = w_->marked()->point;
        key(Qt::Key_Right);
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, clicked + 1}}));
        QCOMPARE(readout(), walkReadout(clicked + 1));
    }

    void ctrlGGoesToALine()
    {
        load(walkFile());
        dialogs_.inputs = {"13"};
        key(Qt::Key_G, QStringLiteral("\x07"), Qt::ControlModifier);
        QCOMPARE(dialogs_.asked, (std::vector<ShownMessage>{{"Номер строки файла №1:", MessageStyle::Question,
                                                            "Перейти к строке"}}));
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 12}}));
        QCOMPARE(readout(), walkReadout(12));
        QVERIFY(dialogs_.shown.empty());
        // The repaint that the closing of the dialog brings keeps the mark.
        QExposeEvent expose{QRegion(w_->rect())};
        QCoreApplication::sendEvent(w_->windowHandle(), &expose);
        QTRY_COMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 12}}));
        QCOMPARE(readout(), walkReadout(12));
        QTRY_COMPARE(screen().pixel(*w_->markedPoint() + QPoint(-4, -4)), kWhite);
        // ... but the next one, as any redraw, takes it away.
        w_->PerX();
        QVERIFY(!w_->marked());

        // Line 1, the heading, has no point: the first point after it. Typed
        // with spaces.
        dialogs_.inputs = {" 1 "};
        key(Qt::Key_G, QStringLiteral("\x07"), Qt::ControlModifier);
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 1}}));

        struct Bad {
            const char* typed;
            ShownMessage message;
        };
        const Bad bad[] = {
            {"abc", {"Номер строки — целое число от 1 до 4294967295, а не: abc", MessageStyle::Error, "Перейти к строке"}},
            {"0", {"Номер строки — целое число от 1 до 4294967295, а не: 0", MessageStyle::Error, "Перейти к строке"}},
            {"252", {"В файле №1 нет точки ни на строке 252, ни после неё.", MessageStyle::Information, "Перейти к строке"}},
        };
        for (const Bad& b : bad) {
            dialogs_.shown.clear();
            dialogs_.inputs = {b.typed};
            key(Qt::Key_G, QStringLiteral("\x07"), Qt::ControlModifier);
            QCOMPARE(dialogs_.shown, std::vector<ShownMessage>{b.message});
            QVERIFY(!w_->marked());
        }
        // Cancelled: nothing.
        dialogs_.shown.clear();
        key(Qt::Key_G, QStringLiteral("\x07"), Qt::ControlModifier);
        QVERIFY(dialogs_.shown.empty());
        QVERIFY(!w_->marked());
        // The last line that gives a point; Ctrl with the Russian layout's "П".
        dialogs_.inputs = {"251"};
        key(0x41F, QStringLiteral("\x07"), Qt::ControlModifier);
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 250}}));
    }

    void ctrlGAsksForTheMarkedFile()
    {
        load("X0 Y0 Z0\r\nX10 Y0 Z0");
        dialogs_.files.push_back(write("two.txt", "X0 Y20 Z0\r\n\r\nX10 Y20 Z0\r\nX20 Y20 Z0"));
        w_->ZagF2();
        QCOMPARE(w_->state().Ns, 3);
        QExposeEvent expose{QRegion(w_->rect())}; // file no. 2 on the screen
        QCoreApplication::sendEvent(w_->windowHandle(), &expose);
        dialogs_.shown.clear();
        rightClick(pixelOf(20, 20, 0));
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{2, 3}}));
        key(Qt::Key_Control); // a modifier alone leaves the mark
        QVERIFY(w_->marked());
        dialogs_.inputs = {"3"};
        key(Qt::Key_G, QStringLiteral("\x07"), Qt::ControlModifier);
        QCOMPARE(dialogs_.asked.back().text, std::string("Номер строки файла №2:"));
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{2, 2}}));
        QVERIFY(readout().starts_with("Файл №2, точка 2, строка 3\nX10 Y20 Z0\n"));
        // Home goes to the first point of the marked file.
        key(Qt::Key_Home);
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{2, 1}}));
    }

    void shiftRightClickMeasuresFromTheMark()
    {
        load("X0 Y0 Z0\r\nX40 Y0 Z5\r\nX40 Y30 Z5\r\nX0 Y30 Z-1.5");
        const QPoint p1 = pixelOf(0, 0, 0), p3 = pixelOf(40, 30, 5);
        // Without a mark a Shift + right-click is a readout.
        rightClick(p3, Qt::ShiftModifier);
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 3}}));
        QVERIFY(!w_->measured());
        rightClick(p1);
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 1}}));
        key(Qt::Key_Shift); // pressed before the click: the mark stays
        rightClick(p3 + QPoint(3, -2), Qt::ShiftModifier);
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 1}}));
        QCOMPARE(w_->measured(), (std::optional<MarkedPoint>{{1, 3}}));
        QCOMPARE(readout(), std::string("От: Файл №1, точка 1, строка 1\nДо: Файл №1, точка 3, строка 3\n"
                                        "ΔX = 40,000   ΔY = 30,000   ΔZ = 5,000\nРасстояние = 50,249 мм"));
        QCOMPARE(w_->markedPoint(), std::optional<QPoint>(p1));
        QCOMPARE(w_->measuredPoint(), std::optional<QPoint>(p3));
        // Both marked, the line between them in white where the picture is black.
        const QImage shot = screen();
        QCOMPARE(shot.pixel(p1 + QPoint(-4, 4)), kWhite);
        QCOMPARE(shot.pixel(p3 + QPoint(4, -4)), kWhite);
        const QPoint middle = (p1 + p3) / 2;
        bool white = false;
        for (int dy = -1; dy <= 1; ++dy)
            white = white || shot.pixel(middle + QPoint(0, dy)) == kWhite;
        QVERIFY(white);
        QCOMPARE(w_->picture().pixel(middle), kBlack);
        // The next measure goes from the same mark.
        const QPoint p4 = pixelOf(0, 30, -1.5);
        rightClick(p4, Qt::ShiftModifier);
        QVERIFY(readout().ends_with("ΔX = 0,000   ΔY = 30,000   ΔZ = -1,500\nРасстояние = 30,037 мм"));
        // A key takes it away, as the readout.
        key(Qt::Key_Q, QStringLiteral("q"));
        QVERIFY(!w_->measured());
        QVERIFY(!w_->marked());
        QVERIFY(w_->readout()->isHidden());
        QCOMPARE(screen().pixel(middle), kBlack);
        // So does a click, and a redraw.
        rightClick(p1);
        rightClick(p3, Qt::ShiftModifier);
        QVERIFY(w_->measured());
        QTest::mouseClick(w_.get(), Qt::LeftButton, {}, QPoint(300, 100));
        QVERIFY(!w_->measured());
        rightClick(p1);
        rightClick(p3, Qt::ShiftModifier);
        w_->PerY();
        QVERIFY(!w_->measured());
        QCOMPARE(screen().pixel(middle), kBlack);
        // Nothing near the click: nothing shown.
        rightClick(p1);
        rightClick(QPoint(700, 20), Qt::ShiftModifier);
        QVERIFY(!w_->measured());
        QVERIFY(w_->readout()->isHidden());
    }

    void aReloadTakesTheMarkAwayAndTheWalkFollowsTheNewFile()
    {
        std::string path;
        load(walkFile(), &path);
        key(Qt::Key_End); // End without a mark: nothing
        QVERIFY(!w_->marked());
        key(Qt::Key_Home);
        key(Qt::Key_End);
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 250}}));
        // The file shrinks on disk and is read again: the old mark goes with the old points.
        write(QStringLiteral("one.txt"), "X0 Y0 Z0\r\nX5 Y0 Z0\r\nX5 Y5 Z0\r\n"); // complete: taken at once
        w_->reloadFile(1);
        QCOMPARE(w_->state().KolSt1, 3);
        QVERIFY(!w_->marked());
        QVERIFY(w_->readout()->isHidden());
        key(Qt::Key_Right);
        QVERIFY(!w_->marked());
        key(Qt::Key_Home);
        key(Qt::Key_End);
        QCOMPARE(w_->marked(), (std::optional<MarkedPoint>{{1, 3}}));
        QCOMPARE(readout(), std::string("Файл №1, точка 3, строка 3\nX5 Y5 Z0\nX = 5   Y = 5   Z = 0"));
        // The figures are the new file's.
        dialogs_.shown.clear();
        key(Qt::Key_S, QStringLiteral("s"));
        QCOMPARE(dialogs_.shown.size(), 1u);
        QVERIFY(dialogs_.shown[0].text.ends_with("\nТочек: 3\nX: от 0,000 до 5,000 мм, размер 5,000 мм\n"
                                                 "Y: от 0,000 до 5,000 мм, размер 5,000 мм\n"
                                                 "Z: от 0,000 до 0,000 мм, размер 0,000 мм\nДлина пути: 10,000 мм"));
        QVERIFY(dialogs_.shown[0].text.starts_with("Файл №1: " + path + "\n"));
    }

    void theWalkWaitsForAnAnimatedDrawing()
    {
        load(walkFile());
        bool walked = true;
        w_->setSleep([](int) {});
        w_->setEventProcessing([&](bool) {
            key(Qt::Key_Home);
            walked = walked && w_->marked();
            w_->state().VyhodZ = 2;
        });
        QTest::mouseDClick(w_.get(), Qt::LeftButton, {}, QPoint(300, 200));
        w_->knopka(Knopka::VklZam)->click();
        QVERIFY(!w_->animating());
        QVERIFY(!walked);
        QVERIFY(!w_->marked());
    }
};

QTEST_MAIN(TestVidrelWalk)
#include "test_vidrel_walk.moc"
