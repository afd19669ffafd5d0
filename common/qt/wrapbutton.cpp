#include "wrapbutton.h"

#include <QPen>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;

} // namespace

QRect WrapButton::captionArea() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

bool WrapButton::captionFits() const
{
    const QRect area = captionArea();
    return area.contains(fontMetrics().boundingRect(area, kTextFlags, text()));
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
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(captionArea(), kTextFlags, caption);
    if (hasFocus()) {
        const QRect mark = focusMarkRect();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Active, QPalette::Highlight));
        const int w = kFocusMarkWidth;
        p.drawRect(mark.left(), mark.top(), mark.width(), w);
        p.drawRect(mark.left(), mark.bottom() - w + 1, mark.width(), w);
        p.drawRect(mark.left(), mark.top(), w, mark.height());
        p.drawRect(mark.right() - w + 1, mark.top(), w, mark.height());
    }
}
