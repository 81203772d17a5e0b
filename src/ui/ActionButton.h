#pragma once

#include <QColor>
#include <QPushButton>

// The filled, fully rounded button of the entry panel: white bold "Inter" caption of size 16.
class ActionButton final : public QPushButton {
    Q_OBJECT
  public:
    ActionButton(const QString& text, const QColor& colour, QWidget* parent = nullptr);
};
