/*
 * Draws a three-quarter arc and turns it with a timer that runs only between the show and hide
 * events, so a hidden spinner causes no repaints.
 */
#include "ui/Spinner.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QTimer>

Spinner::Spinner(QWidget* parent, int diameter)
    : QWidget(parent), m_timer(new QTimer(this)), m_diameter(diameter) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter, diameter);
    setAccessibleName(tr("Chargement"));
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms makes a full turn in 45 steps, about 0.72 s; 352 wraps to 0.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent*) {
    m_timer->start();
}
void Spinner::hideEvent(QHideEvent*) {
    m_timer->stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A diameter of 40 gives a pen of 4, and one of 20 gives the minimum of 3. The box is inset by
    // the same amount so that the stroke isn't cut at the edges.
    const int pen = qMax(3, m_diameter / 10);
    painter.setPen(QPen(Theme::blue, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign turns
    // the arc clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}
