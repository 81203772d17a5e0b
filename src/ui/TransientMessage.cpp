/*
 * Shows one short message at the bottom of a window, as a child label that deletes itself when its
 * timer fires. The object name serves as the handle: current() finds the message by it, so a
 * message on its way out has its name cleared first. show() builds the label and place() computes
 * where it goes; an event filter on the window runs place() again when the window is resized or
 * laid out anew. showWithAction() goes through show(), then adds a button to the label it finds.
 */
#include "ui/TransientMessage.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {
constexpr const char* kKeepClear = "keepClearOfMessages";
}

TransientMessage::TransientMessage(QWidget* window) : QLabel(window), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("transientMessage"));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Clicks go through the label to whatever lies under it. The attribute covers child widgets
    // too, so showWithAction() has to turn it off for its button to work.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    window->installEventFilter(this);
}

bool TransientMessage::isFailure() const {
    return property("failure").toBool();
}

TransientMessage* TransientMessage::current(QWidget* anyWidget) {
    QWidget* window = anyWidget ? anyWidget->window() : nullptr;
    // Only direct children count, so a message that belongs to a dialog opened from this window is
    // not mistaken for the window's own.
    return window ? window->findChild<TransientMessage*>(QStringLiteral("transientMessage"),
                                                         Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void TransientMessage::show(QWidget* anyWidget, const QString& text, int durationMs, Kind kind) {
    if (!anyWidget)
        return;
    QWidget* window = anyWidget->window();
    if (TransientMessage* previous = current(window)) {
        // deleteLater() waits for the event loop, so the old label is still a child here. With its
        // name left on, current() could return it instead of the new one.
        previous->setObjectName(QString());
        previous->deleteLater();
    }
    auto* message = new TransientMessage(window);
    message->setText(text);
    message->setAccessibleName(text);
    message->setProperty("failure", kind == Kind::Failure);
    // Qt does not match style sheet rules again when a dynamic property changes; polishing anew
    // makes a rule on "failure" take effect.
    message->style()->unpolish(message);
    message->style()->polish(message);
    message->place();
    // Qualified because the static show() hides QWidget's. A child added to a visible window stays
    // hidden until it is shown.
    message->QLabel::show();
    message->raise();
    message->m_timer->start(durationMs);
    QAccessibleEvent announce(message, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

void TransientMessage::showFailure(QWidget* anyWidget, const QString& text) {
    show(anyWidget, text, kFailureMs, Kind::Failure);
}

void TransientMessage::showWithAction(QWidget* anyWidget, const QString& text, const QString& actionText,
                                      std::function<void()> action, int durationMs) {
    show(anyWidget, text, durationMs);
    TransientMessage* message = current(anyWidget);
    if (!message)
        return;
    message->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* button = new QPushButton(actionText, message);
    button->setObjectName(QStringLiteral("messageActionButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    auto* layout = new QHBoxLayout(message);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->addStretch();
    layout->addWidget(button, 0, Qt::AlignVCenter);
    const QMargins margins = message->contentsMargins();
    message->setContentsMargins(margins.left(), margins.top(),
                                margins.right() + button->sizeHint().width() + 16, margins.bottom());
    connect(button, &QPushButton::clicked, message, [message, action = std::move(action)] {
        // Name cleared and label hidden before the action runs, so the action can show a message
        // of its own and a second click is impossible. Deleting at once would destroy the button
        // while it is still emitting clicked.
        message->setObjectName(QString());
        message->hide();
        message->deleteLater();
        action();
    });
    message->place();
}

void TransientMessage::keepClear(QWidget* widget) {
    widget->setProperty(kKeepClear, true);
}

void TransientMessage::place() {
    QWidget* window = parentWidget();
    // A 1000 px window gives min(952, 640) = 640, placed at x = 180; a 230 px one gives 182,
    // raised to 200. The width is fixed before adjustSize() because the height of wrapped text
    // depends on it.
    const int width = qMin(window->width() - 48, 640);
    setFixedWidth(qMax(width, 200));
    adjustSize();
    QRect at(QPoint((window->width() - this->width()) / 2, window->height() - height() - 24), size());
    // Above whatever must stay visible, lowest first.
    QList<QRect> clear;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->property(kKeepClear).toBool() && widget->isVisible())
            clear << QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()).adjusted(0, -8, 0, 8);
    // Each overlap pushes the message up, perhaps onto the next marked widget, so the lowest must
    // be tested first for one pass to meet them in order.
    std::sort(clear.begin(), clear.end(),
              [](const QRect& a, const QRect& b) { return a.bottom() > b.bottom(); });
    for (const QRect& keep : clear)
        if (at.intersects(keep))
            at.moveBottom(keep.top() - 1);
    move(at.topLeft());
}

bool TransientMessage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // A screen laid out anew (another tab, another page) may bring a form's buttons under it.
    if (watched == parentWidget() && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { place(); });
    // A new child is stacked on top of its siblings and may still be under construction when this
    // event arrives, so the raise waits for the event loop. With `this` as context, the call is
    // dropped if the message is gone by then.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, [this] { raise(); });
    return QLabel::eventFilter(watched, event);
}
