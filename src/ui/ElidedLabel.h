#pragma once

#include <QLabel>

// A label of plain text that never cuts a word silently: the text wraps on up to `maxLines` lines
// (a word wider than the label is broken), and what still does not fit ends with "…", the whole
// text showing on hover. text() is always the whole text.
class ElidedLabel final : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(const QString& text, int maxLines = 1, QWidget* parent = nullptr);

    // Whether the text is cut at the label's present size.
    bool isElided() const;
    // The lines as drawn, the last one ending with "…" when the text is cut.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int m_maxLines;
};
