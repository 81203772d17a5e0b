#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

// The accessible face of a plain widget or a scroll area (a screen, a panel, a card, a scrolled
// page) for screen readers, whose children are counted and given from one list and a child no
// longer there is answered with nothing. Qt 6.4's own give a child by its position without
// checking it, and count a scroll area's scroll bars only while they show: a screen reader that
// counted a page's scroll bar, then asked for it once the page was covered by another (the
// company view over a chooser long enough to scroll), made the program read past a list and crash.
class CheckedAccessibleWidget final : public QAccessibleWidget {
  public:
    explicit CheckedAccessibleWidget(QWidget* widget);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // Makes every plain widget and scroll area of the application answer through this class (the
    // widgets Qt describes itself, tables, buttons, fields, keep their own).
    static void install();

  private:
    QWidgetList accessibleChildren() const;
};
