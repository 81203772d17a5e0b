/*
 * Filters the whole application's events and turns Return or Enter on a focused, enabled button
 * into click(), then swallows the key so that nothing else acts on it.
 */
#include "ui/ButtonKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

void ButtonKeys::install() {
    static ButtonKeys* filter = nullptr;
    if (filter)
        return;
    filter = new ButtonKeys(qApp);
    qApp->installEventFilter(filter);
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries KeypadModifier, so that flag is masked out; with Ctrl, Shift or
    // Alt the key passes through.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->isEnabled() || !button->hasFocus())
        return false;
    // A dialog's push buttons already take Enter themselves.
    if (auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
        return false;
    button->click();
    return true;
}
