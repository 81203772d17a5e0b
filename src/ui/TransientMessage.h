#pragma once

#include <QLabel>
#include <QPointer>

#include <functional>

class QTimer;

// The short message at the bottom of the window. One at a time; it belongs to the window, so it
// stays visible when the screen underneath is replaced. It never covers a widget marked with
// keepClear (it goes above it).
class TransientMessage final : public QLabel {
    Q_OBJECT
  public:
    enum class Kind { Normal, Failure };
    static constexpr int kDefaultMs = 4000;
    static constexpr int kFailureMs = 8000;
    static constexpr int kUndoMs = 10000;

    // Shows `text` on the window of `anyWidget` for `durationMs`, replacing a message already shown.
    static void show(QWidget* anyWidget, const QString& text, int durationMs = kDefaultMs,
                     Kind kind = Kind::Normal);
    // A failure, in red, for kFailureMs.
    static void showFailure(QWidget* anyWidget, const QString& text);
    // A message with one button ("Annuler") that runs `action` once and closes the message.
    static void showWithAction(QWidget* anyWidget, const QString& text, const QString& actionText,
                               std::function<void()> action, int durationMs = kUndoMs);
    // The message shown on that window, if any.
    static TransientMessage* current(QWidget* anyWidget);
    bool isFailure() const;
    // Marks `widget` as one a message must leave visible (a form's buttons).
    static void keepClear(QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit TransientMessage(QWidget* window);
    void place();
    QTimer* m_timer;
};
