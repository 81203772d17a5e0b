#pragma once

#include <QStackedWidget>

// The pages of the window: the root page first, other pages pushed on top and popped with their
// back control.
class PageStack final : public QStackedWidget {
    Q_OBJECT
  public:
    explicit PageStack(QWidget* parent = nullptr);

    // The stack that holds `widget`.
    static PageStack* of(QWidget* widget);

    void push(QWidget* page);
    // Removes and deletes the top page (never the root page).
    void pop();

  signals:
    void pagePushed(QWidget* page);
};
