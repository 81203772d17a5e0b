#pragma once

#include <QLabel>
#include <QPointer>

class QTimer;

// The short message at the bottom of the window. One at a time; it belongs to the window, so it
// stays visible when the screen underneath is replaced.
class TransientMessage final : public QLabel {
    Q_OBJECT
  public:
    enum class Kind { Normal, Failure };
    static constexpr int kDefaultMs = 4000;

    // Shows `text` on the window of `anyWidget` for `durationMs`, replacing a message already shown.
    static void show(QWidget* anyWidget, const QString& text, int durationMs = kDefaultMs,
                     Kind kind = Kind::Normal);
    // The message shown on that window, if any (tests).
    static TransientMessage* current(QWidget* anyWidget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit TransientMessage(QWidget* window);
    void place();
    QTimer* m_timer;
};
