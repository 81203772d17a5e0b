#pragma once

#include <QObject>

// Enter presses the focused button, as Space does, everywhere in the application: a push button,
// a tool button, a menu entry. (Qt leaves Enter to a dialog's default button only.)
class ButtonKeys final : public QObject {
    Q_OBJECT
  public:
    // Installs the one filter on the application; further calls do nothing.
    static void install();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
};
