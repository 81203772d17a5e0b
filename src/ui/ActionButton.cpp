/*
 * Builds a fixed-height push button whose style-sheet look is "danger" for Theme::red and
 * "primary" for every other colour.
 */
#include "ui/ActionButton.h"

#include "ui/Theme.h"

ActionButton::ActionButton(const QString& text, const QColor& colour, QWidget* parent)
    : QPushButton(text, parent) {
    setFixedHeight(40);
    setMinimumWidth(110);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    Theme::setLook(this, "action", colour == Theme::red ? "danger" : "primary");
}
