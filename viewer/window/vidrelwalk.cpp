// The window's figures box, its walk along a file from a marked point, the
// measure between two points and the overlay that shows them.

#include "vidrel.h"

#include "filewatch.h"
#include "imagecanvas.h"
#include "viewermessages.h"

#include <QKeyEvent>
#include <QLabel>

#include <cmath>

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

/// The walk's key, if it is one.
std::optional<WalkStep> walkStepOf(int key)
{
    switch (key) {
    case Qt::Key_Right: return WalkStep::Next;
    case Qt::Key_Left: return WalkStep::Previous;
    case Qt::Key_PageDown: return WalkStep::PageForward;
    case Qt::Key_PageUp: return WalkStep::PageBack;
    case Qt::Key_Home: return WalkStep::First;
    case Qt::Key_End: return WalkStep::Last;
    default: return std::nullopt;
    }
}

bool modifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

QPoint pixelOf(double x, double y) { return QPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))); }

} // namespace

std::optional<bool> Vidrel::handleWalkKey(QKeyEvent* event)
{
    const int key = event->key();
    // A modifier alone is no key of its own: the readout and the mark stay
    // for the Shift + right-click and Ctrl+G that follow.
    if (modifierKey(key))
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+G, also where the Russian layout puts "П" on the key.
    if ((key == Qt::Key_G || key == 0x41F) && mods == Qt::ControlModifier) {
        const std::optional<MarkedPoint> from = marked_;
        hideReadout();
        if (!animating())
            goToLine(from ? from->file : 1);
        return true;
    }
    if (mods & ~Qt::ShiftModifier)
        return std::nullopt;
    // The letters also where the Russian layout puts "Ы" and "И" on them.
    const QString text = event->text().toUpper();
    if (key == Qt::Key_S || text == QStringLiteral("S") || text == QStringLiteral("Ы")) {
        hideReadout();
        if (!animating())
            showFigures();
        return true;
    }
    if (key == Qt::Key_B || text == QStringLiteral("B") || text == QStringLiteral("И")) {
        hideReadout();
        extentsFrame_ = !extentsFrame_;
        update();
        return true;
    }
    const std::optional<WalkStep> step = walkStepOf(key);
    if (!step || mods)
        return std::nullopt;
    // Without a mark only Home has a meaning: the first point of file no. 1.
    std::optional<MarkedPoint> from = marked_;
    if (!from && *step == WalkStep::First)
        from = MarkedPoint{1, 1};
    if (!from || animating())
        return std::nullopt;
    const std::optional<MarkedPoint> to = walkStep(state_, *from, *step);
    if (!to)
        return std::nullopt;
    markPoint(*to);
    return true;
}

void Vidrel::markPoint(const MarkedPoint& p)
{
    hideReadout();
    double x, y;
    if (!pointPixel(state_, drawn_, p, width(), height(), x, y)) {
        // The view moves only for a mark that would leave it: onto the point.
        if (!centreOnPoint(state_, p))
            return;
        redraw();
        if (!pointPixel(state_, drawn_, p, width(), height(), x, y))
            return;
    }
    marked_ = p;
    mark_ = pixelOf(x, y);
    readout_->setText(qs(walkReadoutText(state_, p, lineTexts_)));
    placeReadout(*mark_);
    update(markRect(*mark_));
    update(overlayMarksRect());
}

bool Vidrel::showMeasure(const MarkedPoint& origin, const QPoint& at)
{
    if (animating())
        return false;
    double ox, oy;
    if (!pointPixel(state_, drawn_, origin, width(), height(), ox, oy)) {
        // The origin is off the screen now: the measure still goes from it.
        ox = oy = -1;
    }
    index_.update(state_, drawn_, image_.width(), image_.height());
    const std::optional<NearPoint> found = index_.nearest(at.x() + 0.5, at.y() + 0.5);
    if (!found)
        return false;
    const MarkedPoint to{found->file, found->point};
    const std::string text = measureText(state_, origin, to);
    if (text.empty())
        return false;
    marked_ = origin;
    measureTo_ = to;
    if (ox >= 0)
        mark_ = pixelOf(ox, oy);
    measureMark_ = pixelOf(found->x, found->y);
    readout_->setText(qs(text));
    placeReadout(at);
    if (mark_)
        update(markRect(*mark_));
    update(markRect(*measureMark_));
    update(overlayMarksRect());
    return true;
}

Overlay Vidrel::overlayNow() const
{
    Overlay o;
    o.extents = extentsFrame_;
    if (measureTo_) {
        o.measureFrom = marked_;
        o.measureTo = measureTo_;
    } else {
        o.segmentTo = marked_;
    }
    return o;
}

QRect Vidrel::overlayMarksRect() const
{
    Overlay o = overlayNow();
    o.extents = false;
    if (o.empty())
        return {};
    BoundsCanvas bounds(image_.width(), image_.height());
    drawOverlay(state_, drawn_, o, bounds);
    int x0, y0, x1, y1;
    if (!bounds.bounds(x0, y0, x1, y1))
        return {};
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

const QImage& Vidrel::pictureWithOverlay()
{
    const Overlay o = overlayNow();
    if (o.empty())
        return image_;
    // The picture stays the renderer's: the overlay goes onto a copy, made
    // only while there is one to show.
    composite_ = image_;
    ImageCanvas canvas(composite_, QFont());
    if (o.extents) {
        // The frame lies behind the picture, as the grid does: it shows only
        // where the picture is background.
        Overlay frame;
        frame.extents = true;
        drawOverlay(state_, drawn_, frame, canvas);
        const QRect r = canvas.takeDirty();
        const QRgb background = qRgb(kColourBackground.r, kColourBackground.g, kColourBackground.b);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* under = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
            auto* over = reinterpret_cast<QRgb*>(composite_.scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                if ((under[x] & 0xFFFFFF) != (background & 0xFFFFFF))
                    over[x] = under[x];
        }
    }
    Overlay marks = o;
    marks.extents = false;
    drawOverlay(state_, drawn_, marks, canvas);
    return composite_;
}

void Vidrel::restoreMarkAfterRepaint(const std::optional<MarkedPoint>& kept)
{
    if (!kept)
        return;
    double x, y;
    if (!pointPixel(state_, drawn_, *kept, width(), height(), x, y))
        return;
    marked_ = kept;
    mark_ = pixelOf(x, y);
    readout_->setText(qs(walkReadoutText(state_, *kept, lineTexts_)));
    placeReadout(*mark_);
    markOverDialog_ = true;
    update(markRect(*mark_));
    update(overlayMarksRect());
}

std::string Vidrel::figuresBoxText() const
{
    if (state_.Ns < 2)
        return vmsg::kFiguresNone;
    std::string text;
    for (int file = 1; file <= 2 && state_.Ns >= file + 1; ++file) {
        if (file == 2)
            text += '\n';
        const FileFigures& f = file == 1 ? state_.Figures1 : state_.Figures2;
        text += figuresText(figureLines(f, file, watch_ ? watch_->path(file) : std::string(),
                                        file == 1 ? state_.Mas1Count : state_.Mas2Count,
                                        file == 1 ? state_.KolSt1 : state_.KolSt2, rapidRate_));
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void Vidrel::showFigures() { dialogs().message(figuresBoxText(), MessageStyle::Information, vmsg::kFiguresTitle); }

void Vidrel::goToLine(int file)
{
    if (file < 1 || file > 2 || state_.Ns < file + 1)
        return;
    const std::optional<std::string> typed = dialogs().askText(
        vmsg::kGotoPrompt1 + std::to_string(file) + vmsg::kGotoPrompt2, vmsg::kGotoTitle);
    if (!typed)
        return;
    const std::optional<std::uint32_t> line = parseLineNumber(*typed);
    if (!line) {
        dialogs().message(vmsg::kGotoNotNumber + *typed, MessageStyle::Error, vmsg::kGotoTitle);
        return;
    }
    const std::optional<MarkedPoint> p = firstPointFromLine(state_, file, *line);
    if (!p) {
        dialogs().message(vmsg::kGotoNoPoint1 + std::to_string(file) + vmsg::kGotoNoPoint2 + std::to_string(*line)
                              + vmsg::kGotoNoPoint3,
                          MessageStyle::Information, vmsg::kGotoTitle);
        return;
    }
    markPoint(*p);
    // The dialog's closing repaints the window: the mark stays through it.
    markOverDialog_ = marked_.has_value();
}
