/*
 * Breaks the text into lines for the label's present width and paints them in place of QLabel's
 * own drawing. shownLines() does the breaking, and the painting, the height hint and the test for
 * a cut all ask it, so they work from the same lines. Nothing is cached: each call lays the text
 * out again with the current font and width.
 */
#include "ui/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(text, parent), m_maxLines(std::max(1, maxLines)) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QStringList ElidedLabel::shownLines() const {
    const QFontMetrics metrics = fontMetrics();
    const int width = std::max(1, contentsRect().width());
    const QString whole = text();
    QTextLayout layout(whole, font());
    QTextOption option;
    option.setWrapMode(m_maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With two lines allowed, the first is stored as it was wrapped; at the second, size() is
        // 1, so all the remaining text is taken and elided. With one line allowed this happens at
        // once. simplified() turns line breaks in the rest into spaces, so that it draws on a
        // single line.
        if (lines.size() == m_maxLines - 1) {
            // The last line room allows: what is left, cut with "…" if it does not fit.
            lines << metrics.elidedText(whole.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << whole.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

bool ElidedLabel::isElided() const {
    const QStringList lines = shownLines();
    return !lines.isEmpty() && lines.last().endsWith(QChar(0x2026)) &&
           !text().trimmed().endsWith(QChar(0x2026));
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    // The width asks for the whole text on one line, but the height counts the lines at the
    // present width, so the hint can change as the label is resized.
    return QSize(metrics.horizontalAdvance(text()) + margins.left() + margins.right() + 2,
                 metrics.height() * (m_maxLines > 1
                                         ? std::min<int>(m_maxLines, static_cast<int>(shownLines().size()))
                                         : 1) +
                     margins.top() + margins.bottom());
}

QSize ElidedLabel::minimumSizeHint() const {
    // Narrow enough for a layout to squeeze it down to a few letters and "…".
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(QStringLiteral("Mmm…")), metrics.height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QStringList lines = shownLines();
    const int lineHeight = fontMetrics().height();
    const int height = lineHeight * static_cast<int>(lines.size());
    int y = area.top();
    // Two lines of 15 in an area 40 high start (40 - 30) / 2 = 5 below its top. With neither flag
    // the text starts at the top.
    if (alignment() & Qt::AlignVCenter)
        y += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        y += area.height() - height;
    // Only the horizontal flags are passed on: the vertical place is already in y, and each line
    // is centred in its own strip.
    const int horizontal = static_cast<int>(alignment() & Qt::AlignHorizontal_Mask);
    for (const QString& line : lines) {
        style()->drawItemText(&painter, QRect(area.left(), y, area.width(), lineHeight),
                              horizontal | Qt::AlignVCenter, palette(), isEnabled(), line, foregroundRole());
        y += lineHeight;
    }
}

bool ElidedLabel::event(QEvent* event) {
    // A tooltip set by the caller takes precedence and is left to QLabel.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // The whole text, only when it is cut.
        auto* help = static_cast<QHelpEvent*>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
