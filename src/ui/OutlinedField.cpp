#include "ui/OutlinedField.h"

#include "ui/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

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
    update();
}

void OutlinedField::setOutlineColour(const QColor& colour) {
    m_outline = colour;
    update();
}

void OutlinedField::showWarning(const QString& warning, int durationMs) {
    if (!m_warningTimer) {
        m_warningTimer = new QTimer(this);
        m_warningTimer->setSingleShot(true);
        connect(m_warningTimer, &QTimer::timeout, this, [this] {
            setCaption(m_ownCaption);
            setOutlineColour(Theme::blue);
        });
    }
    if (!m_warningTimer->isActive())
        m_ownCaption = m_caption;
    setCaption(warning);
    setOutlineColour(Theme::red);
    m_warningTimer->start(durationMs);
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
    const QColor colour = focused ? Theme::blue : m_outline;
    QFont captionFont(QString::fromLatin1(Theme::textFont));
    captionFont.setPixelSize(12);
    const QFontMetrics metrics(captionFont);
    const int captionWidth = metrics.horizontalAdvance(m_caption);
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
    painter.setFont(captionFont);
    painter.setPen(focused || colour != Theme::blue ? colour : Theme::grey);
    painter.drawText(QRect(10, 0, captionWidth + 2, 16), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
}
