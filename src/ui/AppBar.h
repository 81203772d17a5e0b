#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

// The blue bar at the top of a page: an optional back arrow, the title and text buttons.
class AppBar final : public QWidget {
    Q_OBJECT
  public:
    explicit AppBar(const QString& title, bool withBack, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    QPushButton* addTextButton(const QString& objectName, const QString& text);
    QToolButton* backButton() const { return m_back; }

  signals:
    void backRequested();

  private:
    QLabel* m_title;
    QToolButton* m_back = nullptr;
    QHBoxLayout* m_layout;
};
