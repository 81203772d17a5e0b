#include "ui/ActionButton.h"

ActionButton::ActionButton(const QString& text, const QColor& colour, QWidget* parent)
    : QPushButton(text, parent) {
    setFixedHeight(40);
    setMinimumWidth(110);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    const QColor hover = colour.darker(112);
    setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 20px;"
                       " font-family: 'Inter'; font-weight: 700; font-size: 16px; padding: 0 18px; }"
                       " QPushButton:hover { background: %2; }"
                       " QPushButton:focus { background: %2; border: 3px solid #0D47A1; }")
            .arg(colour.name(), hover.name()));
}
