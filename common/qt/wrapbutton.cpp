// Button captions wrapped at word boundaries, and the mark of the focused button.
#include "wrapbutton.h"

#include <QKeyEvent>
#include <QPen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// Draws a push button whose caption wraps, and lets Enter act as space. One word-wrap line count
// feeds both the layout and the queries about it, and layoutArea narrows the caption's rectangle
// until it breaks into as many lines as the neediest caption of the set. Painting and the fit
// check share that rectangle and these flags, so they have to change together.
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;

/// Lines of a caption wrapped at word boundaries to the width, as drawText
/// with kTextFlags lays it out.
int lineCount(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // The width must be set before the next createLine, because it decides how much text this line
    // takes and where the following one starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace

QRect WrapButton::captionArea() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

void WrapButton::setCaptionSet(QStringList captions)
{
    captionSet_ = std::move(captions);
    update();
}

QRect WrapButton::layoutArea() const
{
    const QRect area = captionArea();
    const int own = lineCount(text(), font(), area.width());
    // Starting from the shown caption's own count keeps it included even when it is not in the
    // set.
    int most = own;
    for (const QString& caption : captionSet_)
        most = std::max(most, lineCount(caption, font(), area.width()));
    if (own >= most)
        return area;
    // The widest width at which the caption takes as many lines as the
    // others: narrower widths never take fewer lines.
    int low = 1, high = area.width() - 1;
    // Where even a width of 1 gives too few lines, as with a single word, no narrowing helps and
    // the full area stays. Passing this test also means low meets the condition before the search
    // starts.
    if (lineCount(text(), font(), low) < most)
        return area;
    while (low < high) {
        // Rounding up makes low = mid advance when high is low + 1; rounding down would loop
        // forever. With an area 100 wide, 2 lines wanted and 2 lines up to width 60, mid goes 50,
        // 75, 62, 56, 59, 60, 61 and low ends at 60.
        const int mid = (low + high + 1) / 2;
        if (lineCount(text(), font(), mid) >= most)
            low = mid;
        else
            high = mid - 1;
    }
    QRect r = area;
    r.setWidth(low);
    r.moveCenter(area.center());
    return r;
}

bool WrapButton::isEnter(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

namespace {

/// The same key event with space in place of Enter.
QKeyEvent asSpace(const QKeyEvent* event)
{
    // The auto-repeat flag is carried over, so a held Enter is treated like a held space and does
    // not click repeatedly.
    return QKeyEvent(event->type(), Qt::Key_Space, event->modifiers() & ~Qt::KeypadModifier, event->nativeScanCode(),
                     event->nativeVirtualKey(), event->nativeModifiers(), QStringLiteral(" "), event->isAutoRepeat(),
                     static_cast<quint16>(event->count()));
}

} // namespace

void WrapButton::keyPressEvent(QKeyEvent* event)
{
    if (!isEnter(event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    QKeyEvent space = asSpace(event);
    QPushButton::keyPressEvent(&space);
    // The base class judged the copy, so its verdict has to be handed back to the event Qt is
    // delivering.
    event->setAccepted(space.isAccepted());
}

void WrapButton::keyReleaseEvent(QKeyEvent* event)
{
    if (!isEnter(event)) {
        QPushButton::keyReleaseEvent(event);
        return;
    }
    QKeyEvent space = asSpace(event);
    QPushButton::keyReleaseEvent(&space);
    event->setAccepted(space.isAccepted());
}

int WrapButton::captionLines() const { return lineCount(text(), font(), layoutArea().width()); }

bool WrapButton::captionFits() const
{
    // A word too wide or too many lines push the bounding rectangle past the layout area; the test
    // is against the whole caption area, not the narrowed one.
    return captionArea().contains(fontMetrics().boundingRect(layoutArea(), kTextFlags, text()));
}

QRect WrapButton::focusMarkRect() const
{
    // Over the style's frame of the button, outside the caption area.
    return rect();
}

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // With the text emptied the style draws only the button itself, and the wrapped caption goes
    // on top without a second, one-line copy beneath it.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(layoutArea(), kTextFlags, caption);
    if (hasFocus()) {
        const QRect mark = focusMarkRect();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Active, QPalette::Highlight));
        const int w = kFocusMarkWidth;
        p.drawRect(mark.left(), mark.top(), mark.width(), w);
        // QRect's bottom is its last row, hence the + 1: for top 0, height 30 and w 2, bottom is
        // 29 and the bar covers rows 28 and 29.
        p.drawRect(mark.left(), mark.bottom() - w + 1, mark.width(), w);
        p.drawRect(mark.left(), mark.top(), w, mark.height());
        p.drawRect(mark.right() - w + 1, mark.top(), w, mark.height());
    }
}
