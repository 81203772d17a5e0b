#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

// A modal menu that slides up from the bottom of the window. It covers the whole window with a
// dimmed layer that takes every click: a click outside the sheet, or Escape, closes it.
class BottomSheet final : public QWidget {
    Q_OBJECT
  public:
    explicit BottomSheet(QWidget* anyWidget);

    // A heading above the entries (what the sheet acts on).
    void setTitle(const QString& title);
    // Adds an entry; `triggered` runs when it is chosen (the sheet does not close by itself).
    QWidget* addEntry(const QString& objectName, char16_t icon, const QString& text, const QColor& colour,
                      std::function<void()> triggered);
    void addDivider();
    void open();
    // Closes and deletes the sheet.
    void dismiss();

  signals:
    void dismissed();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* m_sheet;
    QVBoxLayout* m_entries;
    QList<QWidget*> m_focusable;
};
