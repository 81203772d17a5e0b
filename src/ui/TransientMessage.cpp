#include "ui/TransientMessage.h"

#include <QAccessible>
#include <QEvent>
#include <QStyle>
#include <QTimer>

TransientMessage::TransientMessage(QWidget* window) : QLabel(window), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("transientMessage"));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    window->installEventFilter(this);
}

TransientMessage* TransientMessage::current(QWidget* anyWidget) {
    QWidget* window = anyWidget ? anyWidget->window() : nullptr;
    return window ? window->findChild<TransientMessage*>(QStringLiteral("transientMessage"),
                                                         Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void TransientMessage::show(QWidget* anyWidget, const QString& text, int durationMs, Kind kind) {
    if (!anyWidget)
        return;
    QWidget* window = anyWidget->window();
    if (TransientMessage* previous = current(window)) {
        previous->setObjectName(QString());
        previous->deleteLater();
    }
    auto* message = new TransientMessage(window);
    message->setText(text);
    message->setAccessibleName(text);
    message->setProperty("failure", kind == Kind::Failure);
    message->style()->unpolish(message);
    message->style()->polish(message);
    message->place();
    message->QLabel::show();
    message->raise();
    message->m_timer->start(durationMs);
    QAccessibleEvent announce(message, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

void TransientMessage::place() {
    QWidget* window = parentWidget();
    const int width = qMin(window->width() - 48, 640);
    setFixedWidth(qMax(width, 200));
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - 24);
}

bool TransientMessage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, [this] { raise(); });
    return QLabel::eventFilter(watched, event);
}
