// The window's mouse and keys beyond the buttons, on the offscreen platform:
// a left drag shifts and is no click, a right drag turns into the 3D view,
// the keys I, 0 and Escape, the readout of a right-clicked point as it
// reaches the screen, the axis cross clear of the text and the buttons, and
// the PNG mode's 3D views.

#include "viewermessages.h"
#include "imagecanvas.h"
#include "nearest.h"
#include "projection.h"
#include "prorisovka.h"
#include "skettancli.h"
#include "vidrel.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sstream>

namespace {

using Kind = RecordingCanvas::Kind;

/// The pixels that the axis cross may take at any turn.
QRect axisCrossBox()
{
    return QRect(kAxisCrossCentreX - kAxisCrossReach, kAxisCrossCentreY - kAxisCrossReach, 2 * kAxisCrossReach + 1,
                 2 * kAxisCrossReach + 1);
}

/// The pixels of two images that differ within a rectangle.
int differingIn(const QImage& a, const QImage& b, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

/// Pixels of the text colour within a rectangle: the cross's letters.
int textPixelsIn(const QImage& image, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) == qRgb(kColourText.r, kColourText.g, kColourText.b);
    return n;
}

/// A heading, an empty line and three points: point 2 comes from line 4.
const std::string kFixture = "% plate\r\nN1 X0 Y0 Z0\r\n\r\nN2 X40 Y0 Z5\r\nN3 X40 Y40 Z5\r\n";

} // namespace

class TestVidrel3D : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<Vidrel> w_;
    ScriptedDialogs dialogs_;
    RecordingCanvas rec_;

    std::string write(const QString& name, const std::string& bytes)
    {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write a test file");
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName().toStdString();
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), w_->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w_.get(), &e);
    }
    /// Press at from, moves in steps to to, release there.
    void drag(Qt::MouseButton button, QPoint from, QPoint to, int steps = 4)
    {
        mouse(QEvent::MouseButtonPress, button, from, button);
        for (int k = 1; k <= steps; ++k)
            mouse(QEvent::MouseMove, Qt::NoButton, from + (to - from) * k / steps, button);
        mouse(QEvent::MouseButtonRelease, button, to, Qt::NoButton);
    }
    void key(int code, const QString& text)
    {
        QKeyEvent e(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(w_.get(), &e);
    }
    std::size_t clears() const
    {
        return static_cast<std::size_t>(
            std::count_if(rec_.ops.begin(), rec_.ops.end(), [](const auto& op) { return op.kind == Kind::Clear; }));
    }
    /// File no. 1 read and drawn, the buttons brought up (Peryv 1).
    void load(const std::string& contents)
    {
        dialogs_.files.push_back(write("one.txt", contents));
        const int repaints = w_->platformRepaints();
        w_->knopka(Knopka::ZagF1)->click();
        QCOMPARE(w_->state().Ns, 2);
        QTRY_VERIFY(w_->platformRepaints() > repaints);
        QTest::mouseDClick(w_.get(), Qt::LeftButton, {}, QPoint(300, 200));
        QCOMPARE(w_->state().Peryv, std::int16_t(1));
        rec_.ops.clear();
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

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        dialogs_ = ScriptedDialogs();
        rec_.ops.clear();
        w_ = std::make_unique<Vidrel>();
        w_->setDialogs(&dialogs_);
        w_->setRecorder(&rec_);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }
    void cleanup() { w_.reset(); }

    void leftDragShiftsThePictureAndIsNoClick()
    {
        load(kFixture);
        const ViewState& s = w_->state();
        const double unitX = 2 * s.Sir * s.Mah / w_->width(), unitY = 2 * s.Vys * s.Mah / w_->height();
        drag(Qt::LeftButton, QPoint(300, 200), QPoint(340, 220));
        QCOMPARE(s.Peryv, std::int16_t(1)); // no click
        QVERIFY(std::abs(s.SmeX + 40 * unitX) < 1e-9);
        QVERIFY(std::abs(s.SmeY - 20 * unitY) < 1e-9);
        QVERIFY(clears() >= 1); // the picture follows the pointer
        QVERIFY(!s.Vid3D);

        // A press and release that moves a pixel or three is still a click.
        rec_.ops.clear();
        drag(Qt::LeftButton, QPoint(300, 200), QPoint(303, 197), 1);
        QCOMPARE(s.Peryv, std::int16_t(2));
        QCOMPARE(clears(), 0u);
        QTest::mouseClick(w_.get(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(s.Peryv, std::int16_t(1));
    }

    void rightDragTurnsIntoTheThreeDView()
    {
        load(kFixture);
        const ViewState& s = w_->state();
        const double smeX = s.SmeX, smeY = s.SmeY;
        drag(Qt::RightButton, QPoint(300, 200), QPoint(300, 190), 1); // up by 10 pixels: tilted by 5 degrees
        QVERIFY(s.Vid3D);
        QCOMPARE(s.Az, 0.0);
        QCOMPARE(s.El, 85.0);
        QCOMPARE(s.Peryv, std::int16_t(1));
        QVERIFY(w_->readout()->isHidden()); // a turn is no right-click
        QCOMPARE(clears(), 1u);
        QCOMPARE(rec_.texts(), (std::vector<std::string>{"X", "Y", "Z"})); // the axis cross
        // Turned about the centre of the view, at the contour's middle height.
        const Point3 pivot{smeX, smeY, 2.5};
        double h, v;
        const ViewProjection p(s);
        p(pivot.x, pivot.y, pivot.z, h, v);
        QVERIFY(std::abs(s.SmeX - h) < 1e-9 && std::abs(s.SmeY - v) < 1e-9);

        // Across: about Z, from where the last drag left it.
        drag(Qt::RightButton, QPoint(300, 200), QPoint(260, 200));
        QCOMPARE(s.Az, 20.0);
        QCOMPARE(s.El, 85.0);
    }

    void keysShowTheIsometricViewAndLeaveIt()
    {
        load(kFixture);
        const ViewState& s = w_->state();
        key(Qt::Key_I, QStringLiteral("i"));
        QVERIFY(s.Vid3D);
        QCOMPARE(s.Az, kIsoAz);
        QCOMPARE(s.El, kIsoEl);
        QCOMPARE(clears(), 1u);
        key(Qt::Key_0, QStringLiteral("0"));
        QVERIFY(!s.Vid3D);
        QCOMPARE(clears(), 2u);
        QCOMPARE(s.SmeX, 0.0); // the turn there and back keeps the view where it was
        QCOMPARE(s.SmeY, 0.0);
        // The Russian layout's letter on the same key, and Escape.
        key(0x0428, QStringLiteral("ш"));
        QVERIFY(s.Vid3D);
        QTest::keyClick(w_->knopka(Knopka::Mash), Qt::Key_Escape); // wherever the focus is
        QVERIFY(!s.Vid3D);
        QCOMPARE(clears(), 4u);
        key(Qt::Key_Escape, QString()); // flat already: nothing to redraw
        QCOMPARE(clears(), 4u);

        // OsiXYZ leaves the 3D view; the picture changes at the next redraw.
        key(Qt::Key_I, QStringLiteral("I"));
        rec_.ops.clear();
        w_->knopka(Knopka::OsiXYZ)->click();
        QVERIFY(!s.Vid3D);
        QCOMPARE(s.SisKor, std::int16_t(2));
        QCOMPARE(clears(), 0u);
        w_->knopka(Knopka::Mash)->click();
        QCOMPARE(clears(), 1u);
        QVERIFY(rec_.texts().empty()); // flat: no axis cross
    }

    void controlsAndTheAnimatedDrawingWorkInTheThreeDView()
    {
        load(kFixture);
        const ViewState& s = w_->state();
        key(Qt::Key_I, QStringLiteral("I"));
        w_->knopka(Knopka::Mash)->click();
        w_->knopka(Knopka::PerX)->click();
        QVERIFY(s.Vid3D);
        QCOMPARE(s.Mah, 1 / 1.1);
        QCOMPARE(clears(), 3u);
        key(Qt::Key_F, QStringLiteral("f"));
        QVERIFY(s.Vid3D);
        for (const QPoint& p : {pixelOf(0, 0, 0), pixelOf(40, 0, 5), pixelOf(40, 40, 5)})
            QVERIFY(w_->rect().contains(p));
        // The animated drawing draws what the renderer draws: frame, axis
        // cross, contour.
        rec_.ops.clear();
        w_->knopka(Knopka::Mash)->click();
        const std::vector<RecordingCanvas::Op> whole = rec_.ops;
        const QImage picture = w_->picture();
        rec_.ops.clear();
        w_->knopka(Knopka::VklZam)->click();
        QTRY_VERIFY(!w_->animating());
        QCOMPARE(rec_.ops.size(), whole.size());
        QCOMPARE(rec_.texts(), (std::vector<std::string>{"X", "Y", "Z"}));
        QCOMPARE(w_->picture(), picture);
    }

    void rightClickReadsOutTheNearestPoint()
    {
        load(kFixture);
        QLabel* label = w_->readout();
        QVERIFY(label->isHidden());
        const QPoint p2 = pixelOf(40, 0, 5);
        QTest::mouseClick(w_.get(), Qt::RightButton, {}, p2 + QPoint(5, -6));
        QVERIFY(label->isVisible());
        QCOMPARE(label->text().toStdString(), std::string("Файл №1, точка 2, строка 4\nN2 X40 Y0 Z5\nX = 40   Y = 0   Z = 5"));
        QCOMPARE(w_->markedPoint(), std::optional<QPoint>(p2));
        QCOMPARE(w_->state().Peryv, std::int16_t(1)); // no click of the Parts
        QVERIFY(label->geometry().contains(p2 + QPoint(5 + 20, -6 + 20))); // beside the pointer

        // On the screen: the label over the picture and the mark around the point.
        const QImage shot = w_->grab().toImage();
        const QRgb text = qRgb(kColourText.r, kColourText.g, kColourText.b);
        QCOMPARE(shot.pixel(label->geometry().topLeft() + QPoint(0, 5)), text); // its border
        QCOMPARE(shot.pixel(p2 + QPoint(4, 0)), qRgb(255, 255, 255));
        QCOMPARE(shot.pixel(p2 + QPoint(-4, -4)), qRgb(255, 255, 255));
        QCOMPARE(w_->picture().pixel(p2 + QPoint(-4, -4)), qRgb(0, 0, 0)); // the picture stays the renderer's
        if (const QByteArray path = qgetenv("SKETTAN_READOUT_SHOT"); !path.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(path)));

        // A modifier key alone leaves it (Shift + right-click measures from
        // it); any other key takes it away; so does the next click or redraw.
        key(Qt::Key_Shift, QString());
        QVERIFY(label->isVisible());
        QCOMPARE(w_->markedPoint(), std::optional<QPoint>(p2));
        key(Qt::Key_Q, QStringLiteral("q"));
        QVERIFY(label->isHidden());
        QVERIFY(!w_->markedPoint());
        QCOMPARE(w_->grab().toImage().pixel(p2 + QPoint(-4, -4)), qRgb(0, 0, 0));
        QTest::mouseClick(w_.get(), Qt::RightButton, {}, p2);
        QVERIFY(label->isVisible());
        w_->knopka(Knopka::Mash)->click();
        QVERIFY(label->isHidden());
        // A repaint asked for by the platform draws the picture anew: no mark.
        QTest::mouseClick(w_.get(), Qt::RightButton, {}, p2);
        QVERIFY(label->isVisible());
        QExposeEvent expose{QRegion(w_->rect())};
        QCoreApplication::sendEvent(w_->windowHandle(), &expose);
        QVERIFY(label->isHidden());
        QVERIFY(!w_->markedPoint());
        QTRY_COMPARE(w_->grab().toImage().pixel(p2 + QPoint(-4, -4)), qRgb(0, 0, 0));

        // Nothing within 10 pixels: nothing shown.
        QTest::mouseClick(w_.get(), Qt::RightButton, {}, QPoint(700, 30));
        QVERIFY(label->isHidden());
        QVERIFY(!w_->markedPoint());
    }

    void readoutFollowsTheThreeDView()
    {
        load(kFixture);
        key(Qt::Key_I, QStringLiteral("I"));
        const QPoint p3 = pixelOf(40, 40, 5);
        QTest::mouseClick(w_.get(), Qt::RightButton, {}, p3);
        QVERIFY(w_->readout()->isVisible());
        QVERIFY(w_->readout()->text().startsWith(QStringLiteral("Файл №1, точка 3, строка 5\n")));
        // The projection button changes the state but not yet the picture:
        // the readout goes by what is on the screen.
        w_->knopka(Knopka::OsiXYZ)->click();
        QTest::mouseClick(w_.get(), Qt::RightButton, {}, p3);
        QVERIFY(w_->readout()->text().startsWith(QStringLiteral("Файл №1, точка 3,")));
    }

    void axisCrossStaysWithinItsBoxAtEveryTurn()
    {
        // The cross alone: the 3D frame against the flat one, whose grid is
        // the same.
        ViewState s;
        s.nachalo(kRisWidth, kRisHeight);
        QImage flat(kRisWidth, kRisHeight, QImage::Format_RGB32);
        {
            ImageCanvas canvas(flat);
            drawFrame(s, canvas);
        }
        for (double az = 0; az < 360; az += 22.5)
            for (double el = -180; el <= 180; el += 15) {
                turnView(s, {}, true, az, el);
                QImage turned(kRisWidth, kRisHeight, QImage::Format_RGB32);
                ImageCanvas canvas(turned);
                drawFrame(s, canvas);
                const int inBox = differingIn(turned, flat, axisCrossBox());
                QVERIFY(inBox > 20);
                QCOMPARE(differingIn(turned, flat, turned.rect()), inBox);
            }
    }

    void axisCrossIsCoveredByNoButton()
    {
        // Nothing read: every button up, "Загрузить файл №1" among them.
        key(Qt::Key_I, QStringLiteral("i"));
        QVERIFY(w_->state().Vid3D);
        for (int k = 0; k < kKnopkaCount; ++k) {
            const QPushButton* b = w_->knopka(static_cast<Knopka>(k));
            QVERIFY2(!b->geometry().intersects(axisCrossBox()), qPrintable(b->text()));
        }
        QVERIFY(!w_->knopka(Knopka::ZagF1)->isHidden());
        // What reaches the screen there is the picture, the cross in it.
        const QImage screen = w_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(differingIn(screen, w_->picture(), axisCrossBox()), 0);
        QVERIFY(textPixelsIn(screen, axisCrossBox()) > 10);
    }

    void axisCrossIsCoveredByNoTextLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("Korvel's frames") << "N %6d X-1234.567 Y-1234.567 Z75.";
        QTest::newRow("G-code with a comment") << "N%05d G01 X-1234.567 Y-1234.567 Z-123.456 F12000 (finishing pass)";
    }
    void axisCrossIsCoveredByNoTextLine()
    {
        // Forty lines, so that all 36 the display writes are there, and a
        // turned view with the text shown.
        QFETCH(QString, line);
        std::string text;
        for (int i = 1; i <= 40; ++i)
            text += QString::asprintf(qPrintable(line), i * 10).toStdString() + "\r\n";
        load(text);
        key(Qt::Key_I, QStringLiteral("i"));
        w_->knopka(Knopka::TekstProg)->click();
        QCOMPARE(w_->state().Otob, std::int16_t(2));
        // The text block: the 36 lines from the top left corner, each as
        // wide as the font writes it.
        const QFontMetrics fm(textDisplayFont());
        QRect block;
        for (int i = 0; i < kTextLinesShown; ++i) {
            const std::string_view bytes = w_->state().Str1[static_cast<std::size_t>(i)];
            const QString shown = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
            block |= QRect(0, i * fm.height(), fm.horizontalAdvance(shown) + 2, fm.height() + 1);
        }
        QVERIFY(!block.intersects(axisCrossBox()));
        // On the screen the cross's place is as it is without the text.
        const QImage withText = w_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(textPixelsIn(withText, block) > 0);
        w_->knopka(Knopka::TekstProg)->click();
        QCOMPARE(w_->state().Otob, std::int16_t(1));
        const QImage without = w_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(differingIn(withText, without, block) > 0);
        QCOMPARE(differingIn(withText, without, axisCrossBox()), 0);
        QVERIFY(textPixelsIn(withText, axisCrossBox()) > 10);
    }

    void pngModeDrawsTheThreeDViews()
    {
        CommandLine cl;
        cl.out = dir_.filePath("iso.png").toStdString();
        cl.files = {write("a.txt", "X0 Y0 Z0\r\nX40 Y0 Z5\r\nX40 Y40 Z5")};
        cl.vid3D = true;
        cl.az = kIsoAz;
        cl.el = kIsoEl;
        cl.fit = true;
        std::ostringstream err;
        CommandLineDialogs d(vmsg::kProgramName, err);
        QCOMPARE(writePng(cl, d), 0);
        QCOMPARE(err.str(), std::string());
        const QImage png(QString::fromStdString(cl.out));
        QCOMPARE(png.size(), QSize(752, 485));
        // The axis cross in its place: its letters in the text colour.
        QVERIFY(textPixelsIn(png, axisCrossBox()) > 10);

        CommandLine flat = cl;
        flat.vid3D = false;
        flat.out = dir_.filePath("flat.png").toStdString();
        QCOMPARE(writePng(flat, d), 0);
        QVERIFY(QImage(QString::fromStdString(flat.out)) != png);
    }

    void commandLineTakesThreeDViews_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("az");
        QTest::addColumn<double>("el");
        QTest::newRow("iso") << "iso" << true << kIsoAz << kIsoEl;
        QTest::newRow("angles") << "30,20" << true << 30.0 << 20.0;
        QTest::newRow("fractions and signs") << "-12.5,90.25" << true << -12.5 << 90.25;
        QTest::newRow("one angle") << "30" << false << 0.0 << 0.0;
        QTest::newRow("missing elevation") << "30," << false << 0.0 << 0.0;
        QTest::newRow("three angles") << "1,2,3" << false << 0.0 << 0.0;
        QTest::newRow("letters") << "a,b" << false << 0.0 << 0.0;
        QTest::newRow("not finite") << "inf,0" << false << 0.0 << 0.0;
    }
    void commandLineTakesThreeDViews()
    {
        QFETCH(QString, view);
        QFETCH(bool, valid);
        const auto cl = parseCommandLine({"--png", "o.png", "--view", view.toStdString(), "a"});
        QCOMPARE(cl.has_value(), valid);
        if (!cl)
            return;
        QVERIFY(cl->vid3D);
        QTEST(cl->az, "az");
        QTEST(cl->el, "el");
        QCOMPARE(int(cl->SisKor), 1);
    }
};

QTEST_MAIN(TestVidrel3D)
#include "test_vidrel3d.moc"
