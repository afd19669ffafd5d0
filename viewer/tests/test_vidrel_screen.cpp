// The viewer's window as it reaches the screen, on the offscreen platform:
// what an animated drawing leaves in the window's backing store, the text
// display's lines, the projection captions.

#include "controls.h"
#include "imagecanvas.h"
#include "viewermessages.h"
#include "obrabotka.h"
#include "prorisovka.h"
#include "skettancli.h"
#include "vidrel.h"
#include "wrapbutton.h"

#include <QPushButton>

#include <set>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

using K = Knopka;

QImage rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

/// Pixels in which two pictures of the same size differ.
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

int textPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == qRgb(128, 255, 128);
    return n;
}

/// Text files for the 36th line: a point and 34 short lines, then a probe
/// line with marks above and below the letters; the same without the probe;
/// the point and the probe; the point alone.
struct TextFiles {
    std::string all, before, probe, point;
};
TextFiles textFiles()
{
    const std::string point = "X1\r\n", probe = "Йуgjpq|\r\n";
    std::string before = point;
    for (int i = 2; i <= 35; ++i)
        before += "a\r\n";
    return {before + probe, before, point + probe, point};
}

} // namespace

class TestVidrelScreen : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<Vidrel> w_;
    ScriptedDialogs dialogs_;

    QPushButton* b(K k) const { return w_->knopka(k); }
    /// What the window has put on the screen: the platform's copy of it,
    /// not a fresh rendering.
    QImage onScreen() const { return rgb(w_->screen()->grabWindow(w_->winId()).toImage()); }
    /// The renderer's picture of the current state, drawn afresh.
    QImage rendered() const
    {
        QImage image(kRisWidth, kRisHeight, QImage::Format_RGB32);
        ImageCanvas canvas(image);
        Prorisovka(w_->state(), canvas);
        return image;
    }
    void doubleClick() { QTest::mouseDClick(w_.get(), Qt::LeftButton, {}, QPoint(300, 200)); }

    std::string write(const QString& name, const std::string& bytes)
    {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write a test file");
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName().toStdString();
    }

    /// The text-coloured pixels that a window shows with the text display on.
    int textPixelsOnScreen(const std::string& contents)
    {
        Vidrel w;
        ScriptedDialogs d;
        w.setDialogs(&d);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return -1;
        w.openFiles({write("text.txt", contents)});
        w.TekstProg();
        return textPixels(rgb(w.screen()->grabWindow(w.winId()).toImage()));
    }
    /// The same in a picture of the PNG mode.
    int textPixelsInPng(const std::string& contents)
    {
        CommandLine cl;
        cl.png = true;
        cl.text = true;
        cl.out = dir_.filePath("text.png").toStdString();
        cl.files = {write("text.txt", contents)};
        ScriptedDialogs d;
        if (writePng(cl, d) != 0)
            return -1;
        return textPixels(rgb(QImage(QString::fromStdString(cl.out))));
    }

    /// The example's machining program, computed as Korvel computes it.
    std::string exampleProgram()
    {
        const std::string path = dir_.filePath("program.txt").toStdString();
        ScriptedDialogs d;
        d.files = {EXAMPLES_DIR "/outer.txt", EXAMPLES_DIR "/inner.txt", path};
        Obrabotka obr;
        obr.ShFno1(d);
        obr.ShFno2(d);
        if (!obr.VychPro(d))
            qFatal("the example's program was not written");
        return path;
    }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        dialogs_ = ScriptedDialogs();
        w_ = std::make_unique<Vidrel>();
        w_->setDialogs(&dialogs_);
        w_->setSleep([](int) {});
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }
    void cleanup() { w_.reset(); }

    void animatedDrawingReachesTheScreenWhole_data()
    {
        QTest::addColumn<bool>("program");
        QTest::addColumn<double>("mah");
        QTest::addColumn<int>("flushInterval");
        QTest::addColumn<bool>("text");
        QTest::newRow("outer, Mah 1, every segment shown") << false << 1.0 << 0 << false;
        QTest::newRow("outer, Mah 2, every segment shown") << false << 2.0 << 0 << false;
        QTest::newRow("outer and program, Mah 1") << true << 1.0 << -1 << false;
        QTest::newRow("outer and program, Mah 2, every segment shown") << true << 2.0 << 0 << true;
        QTest::newRow("outer and program, Mah 2") << true << 2.0 << -1 << false;
    }

    void animatedDrawingReachesTheScreenWhole()
    {
        QFETCH(bool, program);
        QFETCH(double, mah);
        QFETCH(int, flushInterval);
        QFETCH(bool, text);
        if (flushInterval >= 0)
            w_->setFlushInterval(flushInterval);
        std::vector<std::string> files{EXAMPLES_DIR "/outer.txt"};
        if (program)
            files.push_back(exampleProgram());
        w_->openFiles(files);
        QCOMPARE(w_->state().Ns, program ? 3 : 2);
        doubleClick();
        w_->state().Mah = mah;
        w_->state().SmeX = 100; // the example lies in X 0 to 200
        if (text)
            b(K::TekstProg)->click();
        QCoreApplication::processEvents();
        b(K::VklZam)->click();
        QVERIFY(!w_->animating());
        QCOMPARE(w_->state().VyhodZ, 1); // ran to its end, no repaint on the way
        const QImage expected = rendered();
        QCOMPARE(rgb(w_->picture()), expected);
        QCOMPARE(differingPixels(onScreen(), expected), 0);
    }

    /// Also run on an offscreen platform configured without window frames.
    void aspectAndCentreFollowTheFrame()
    {
        // A window whose files wait for its frame.
        Vidrel w;
        ScriptedDialogs d;
        w.setDialogs(&d);
        w.openFiles({write("a.txt", "X1 Y1")});
        QCOMPARE(w.state().Ns, 1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.state().Ns, 2);
        const QMargins m = w.windowHandle()->frameMargins();
        const QSize outer = w.size().grownBy(m);
        QCOMPARE(w.frameGeometry().size(), outer);
        QCOMPARE(w.state().Koef, double(float(outer.width()) / float(outer.height())));
        if (m.isNull())
            QCOMPARE(w.state().Sir, double(752.0f / 485.0f) * 100);
        QCOMPARE(w.state().Sir, w.state().Koef * 100);
        const QRect screen = w.screen()->geometry();
        QVERIFY(std::abs(w.frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(std::abs(w.frameGeometry().center().y() - screen.center().y()) <= 1);
        // The grid is drawn with that aspect: its vertical lines 25 units
        // apart from the centre column.
        const int step = static_cast<int>(25 * 752 / (2 * w.state().Sir));
        QCOMPARE(w.picture().pixel(376, 10), qRgb(0, 100, 0));
        QCOMPARE(w.picture().pixel(376 + step, 10), qRgb(0, 100, 0));
        QCOMPARE(w.picture().pixel(376 + step + 2, 10), qRgb(0, 0, 0));
    }

    void changingCaptionsKeepTheirShape()
    {
        w_->openFiles({write("a.txt", "X1 Y1")});
        doubleClick();
        for (K k : {K::OsiXYZ, K::TekstProg, K::Napr}) {
            auto* button = static_cast<WrapButton*>(b(k));
            std::set<int> lines;
            std::set<int> tops; // first row with caption pixels
            const int turns = k == K::OsiXYZ ? 3 : 2;
            for (int i = 0; i < turns; ++i) {
                QVERIFY2(button->captionFits(), qPrintable(button->text()));
                lines.insert(button->captionLines());
                const QImage shot = rgb(button->grab().toImage());
                const QRect area = button->captionArea();
                const QRgb ink = button->palette().color(QPalette::ButtonText).rgb();
                int first = -1;
                for (int y = area.top(); y <= area.bottom() && first < 0; ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        if (shot.pixel(x, y) == ink)
                            first = y;
                QVERIFY(first >= 0);
                tops.insert(first);
                button->click();
            }
            QVERIFY2(lines.size() == 1 && tops.size() == 1, qPrintable(button->text()));
            QCOMPARE(*lines.begin(), k == K::OsiXYZ ? 2 : 1);
        }
    }

    void thirtySixLinesFitTheArea()
    {
        const TextFiles f = textFiles();
        for (auto count : {&TestVidrelScreen::textPixelsOnScreen, &TestVidrelScreen::textPixelsInPng}) {
            const int probe = (this->*count)(f.probe) - (this->*count)(f.point);
            QVERIFY(probe > 20);
            // The 36th line shows whole: as many pixels as the probe alone.
            QCOMPARE((this->*count)(f.all) - (this->*count)(f.before), probe);
        }
        QVERIFY(QFontMetrics(textDisplayFont()).height() <= 13);
    }
};

QTEST_MAIN(TestVidrelScreen)
#include "test_vidrel_screen.moc"
