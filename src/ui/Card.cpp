/*
 * Draws a fixed-size card and turns mouse, keyboard and context-menu input into two signals. A
 * left release starts a single-shot timer whose timeout emits singleClicked; a double click stops
 * the timer and emits doubleClicked. Keys and context-menu requests do not go through the timer
 * and emit at once.
 */
#include "ui/Card.h"

#include "ui/ElidedLabel.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

Card::Card(char16_t iconCodePoint, const QString& title, const QString& subtitle, QWidget* parent)
    : QFrame(parent), m_singleClick(new QTimer(this)) {
    setObjectName(QStringLiteral("card"));
    setFixedSize(160, 220);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(Theme::shadow);
    setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    // This stretch and the one at the end share the spare height, so icon, name and town stay
    // centred as a group whether the name takes one line or two.
    layout->addStretch();
    auto* icon = new QLabel(Theme::glyph(iconCodePoint), this);
    // The style sheet sets the font: it would override setFont().
    icon->setObjectName(QStringLiteral("cardIcon")); // the style sheet sets its font and colour
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(10);
    // A name on two lines at most, a town on one; what does not fit ends with "…".
    auto* name = new ElidedLabel(title, 2, this);
    name->setObjectName(QStringLiteral("cardTitle"));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    layout->addSpacing(5);
    auto* town = new ElidedLabel(subtitle, 1, this);
    town->setAlignment(Qt::AlignCenter);
    town->setObjectName(QStringLiteral("cardSubtitle"));
    layout->addWidget(town);
    layout->addSpacing(8);
    layout->addStretch();

    m_singleClick->setSingleShot(true);
    connect(m_singleClick, &QTimer::timeout, this, &Card::singleClicked);
}

void Card::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the card before the release does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        !m_singleClick->isActive())
        m_singleClick->start(QApplication::doubleClickInterval());
    QFrame::mouseReleaseEvent(event);
}

void Card::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_singleClick->stop();
        emit doubleClicked();
    }
}

void Card::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit doubleClicked();
    } else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // The arrows follow the tab order, Right as Tab and Left as Shift+Tab, so the card beside
        // is the next one in that order, not one found by position.
        focusNextPrevChild(event->key() == Qt::Key_Right);
    } else if (event->key() == Qt::Key_Menu ||
               (event->key() == Qt::Key_F10 && event->modifiers() & Qt::ShiftModifier)) {
        emit singleClicked();
    } else {
        // Keys not used here go to the base class, which leaves them for the parent widget to
        // handle.
        QFrame::keyPressEvent(event);
    }
}

void Card::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted so that the request does not go on to the parent, which could answer it a second
    // time.
    event->accept();
    emit singleClicked();
}
