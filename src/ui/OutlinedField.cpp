#include "ui/OutlinedField.h"

#include "ui/Theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

OutlinedField::OutlinedField(const QString& caption, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_outline(Theme::blue) {
    setFixedHeight(60);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 14, 8, 6);
    m_edit->setFrame(false);
    Theme::setLook(m_edit, "outlined");
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    // A click anywhere in the outline (its caption, its frame) puts the cursor in the field. The
    // policy is set before the proxy: set after, Qt would pass it on to the field, which Tab then
    // skips.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(m_edit);
    setCaption(caption);
}

void OutlinedField::setCaption(const QString& caption) {
    m_caption = caption;
    m_edit->setAccessibleName(caption);
    updateToolTip();
    update();
}

QFont OutlinedField::captionFont() {
    QFont font(QString::fromLatin1(Theme::textFont));
    font.setPixelSize(12);
    return font;
}

QString OutlinedField::shownCaption(const QFontMetrics& metrics) const {
    return metrics.elidedText(m_caption, Qt::ElideRight, std::max(0, width() - 24));
}

void OutlinedField::updateToolTip() {
    // A caption longer than the field is cut with "…"; the whole of it shows on hover.
    const QString shown = shownCaption(QFontMetrics(captionFont()));
    setToolTip(shown == m_caption ? QString() : m_caption);
}

void OutlinedField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateToolTip();
}

void OutlinedField::setOutlineColour(const QColor& colour) {
    m_outline = colour;
    update();
}

void OutlinedField::showWarning(const QString& warning, int durationMs) {
    if (!m_warningTimer) {
        m_warningTimer = new QTimer(this);
        m_warningTimer->setSingleShot(true);
        connect(m_warningTimer, &QTimer::timeout, this, &OutlinedField::endWarning);
        // The warning was about the text that was there: another one typed ends it.
        connect(m_edit, &QLineEdit::textEdited, this, [this] {
            if (m_warningTimer->isActive())
                endWarning();
        });
    }
    if (!m_warningTimer->isActive())
        m_ownCaption = m_caption;
    // The field keeps its name beside the reason: one sees which field was refused.
    QString name = m_ownCaption;
    if (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    setCaption(warning.startsWith(name) ? warning : name + QStringLiteral(" — ") + warning);
    setOutlineColour(Theme::red);
    m_warningTimer->start(durationMs);
}

void OutlinedField::endWarning() {
    m_warningTimer->stop();
    setCaption(m_ownCaption);
    setOutlineColour(Theme::blue);
}

bool OutlinedField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void OutlinedField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    // A warning keeps its colour while the field has the focus: the user is typing to mend it.
    const QColor colour = m_outline;
    const QFont font = captionFont();
    const QFontMetrics metrics(font);
    const QString caption = shownCaption(metrics);
    const int captionWidth = metrics.horizontalAdvance(caption);
    const QRectF box = QRectF(rect()).adjusted(0.5, 8.5, -0.5, -0.5);
    // The outline, with a gap on its top edge for the caption.
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    painter.save();
    QRegion clip(rect());
    clip -= QRegion(6, 0, captionWidth + 8, 16);
    painter.setClipRegion(clip);
    painter.setPen(QPen(colour, focused ? 2 : 1));
    painter.drawPath(path);
    painter.restore();
    painter.setFont(font);
    painter.setPen(focused || colour != Theme::blue ? colour : Theme::grey);
    painter.drawText(QRect(10, 0, captionWidth + 2, 16), Qt::AlignVCenter | Qt::AlignLeft, caption);
}
