#pragma once

#include <QPointer>
#include <QStackedWidget>

#include <vector>

class AppBar;

// The pages of the window: the root page first, other pages pushed on top and popped with their
// back control.
class PageStack final : public QStackedWidget {
    Q_OBJECT
  public:
    explicit PageStack(QWidget* parent = nullptr);

    // The stack that holds `widget`.
    static PageStack* of(QWidget* widget);

    // Shows `page` on top, with the keyboard focus in it (where the page put it as it showed).
    void push(QWidget* page);
    // Removes and deletes the top page (never the root page); the focus goes back where it was
    // when the page was pushed.
    void pop();
    // A pushed page's way back: its bar's back arrow, or Escape anywhere in it.
    static void popOnBack(QWidget* page, AppBar* bar);

  signals:
    void pagePushed(QWidget* page);

  private:
    // Per pushed page, the widget that had the focus before it.
    std::vector<QPointer<QWidget>> m_focusBefore;
};
