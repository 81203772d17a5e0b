#pragma once

#include <QColor>
#include <QLineEdit>
#include <QWidget>

class QFontMetrics;
class QLabel;
class QTimer;

// A text field with an outline and a caption sitting on its top edge. The outline is blue while
// the field has the focus and `outlineColour` otherwise.
class OutlinedField final : public QWidget {
    Q_OBJECT
  public:
    explicit OutlinedField(const QString& caption, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString& text) { m_edit->setText(text); }
    void clear() { m_edit->clear(); }
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QColor outlineColour() const { return m_outline; }
    void setOutlineColour(const QColor& colour);
    // Shows the field's name and `warning` in red ("Quantité — Nombre invalide"; a warning that
    // names the field alone) for `durationMs`, then the caption again; a newer warning replaces an
    // older one; typing in the field ends it.
    void showWarning(const QString& warning, int durationMs);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static QFont captionFont();
    QString shownCaption(const QFontMetrics& metrics) const;
    void updateToolTip();
    void endWarning();

    QLineEdit* m_edit;
    QString m_caption;
    QColor m_outline;
    QString m_ownCaption; // the caption a warning hides, while one is shown
    QTimer* m_warningTimer = nullptr;
};
