#pragma once

#include <QWidget>

class QTimer;

// A circular progress indicator (an arc that turns while it is visible).
class Spinner final : public QWidget {
    Q_OBJECT
  public:
    explicit Spinner(QWidget* parent = nullptr, int diameter = 40);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer* m_timer;
    int m_diameter;
    int m_angle = 0;
};
