#pragma once

#include <QFrame>

class QTimer;

// The white rounded card of the home screen (icon, title, subtitle). It tells a single click from
// a double click: the single click is reported once the double-click interval has passed.
// From the keyboard, Enter or Space opens (as a double click), the menu key or Shift+F10 acts as a
// single click, and the arrows move to the card beside.
class Card final : public QFrame {
    Q_OBJECT
  public:
    Card(char16_t iconCodePoint, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

  signals:
    void singleClicked();
    void doubleClicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    QTimer* m_singleClick;
};
