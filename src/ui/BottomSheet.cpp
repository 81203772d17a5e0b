/*
 * Covers the window with a child widget that paints a veil, and slides a panel of entries up over
 * it. Title, entries and dividers go in before open(), which sizes the panel from what it holds at
 * that moment. While it is open the veil takes the clicks and Tab goes round the entries, so the
 * page below stays out of reach. dismiss() closes the widget, which also deletes it: one object
 * serves one opening.
 */
#include "ui/BottomSheet.h"

#include "ui/Theme.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

BottomSheet::BottomSheet(QWidget* anyWidget) : QWidget(anyWidget->window()) {
    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_sheet = new QWidget(this);
    m_sheet->setObjectName(QStringLiteral("sheet"));
    m_sheet->setAttribute(Qt::WA_StyledBackground);
    m_entries = new QVBoxLayout(m_sheet);
    m_entries->setContentsMargins(0, 12, 0, 12);
    m_entries->setSpacing(0);
    // The parent is the top-level window, not the widget passed in; its resizes are watched to
    // keep the veil covering it.
    parentWidget()->installEventFilter(this);
}

void BottomSheet::setTitle(const QString& title) {
    auto* heading = new QLabel(title, m_sheet);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    // Index 0 puts the heading on top even when entries were added before it.
    m_entries->insertWidget(0, heading);
}

QWidget* BottomSheet::addEntry(const QString& objectName, char16_t icon, const QString& text,
                               const QColor& colour, std::function<void()> triggered) {
    auto* entry = new QPushButton(Theme::icon(icon, colour), text, m_sheet);
    entry->setObjectName(objectName);
    entry->setAccessibleName(text);
    entry->setIconSize(QSize(24, 24));
    entry->setCursor(Qt::PointingHandCursor);
    Theme::setLook(entry, "sheetEntry",
                   colour == Theme::red    ? "danger"
                   : colour == Theme::blue ? "primary"
                                           : nullptr);
    // The sheet is the connection's context, so the callback goes with it. `triggered` must hold a
    // callable: an empty std::function throws when called.
    connect(entry, &QPushButton::clicked, this, [triggered = std::move(triggered)] { triggered(); });
    m_entries->addWidget(entry);
    m_focusable << entry;
    return entry;
}

void BottomSheet::addDivider() {
    auto* line = new QFrame(m_sheet);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    m_entries->addWidget(line);
}

void BottomSheet::open() {
    setGeometry(parentWidget()->rect());
    // The width is fixed before adjustSize(), since a wrapped heading's height depends on it.
    m_sheet->setFixedWidth(width());
    m_sheet->adjustSize();
    show();
    raise();
    auto* slide = new QPropertyAnimation(m_sheet, "pos", this);
    slide->setDuration(180);
    // From just below the window to resting on its bottom edge: with a window 800 high and a sheet
    // of 300, y goes from 800 to 500.
    slide->setStartValue(QPoint(0, height()));
    slide->setEndValue(QPoint(0, height() - m_sheet->height()));
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    if (!m_focusable.isEmpty())
        m_focusable.first()->setFocus();
}

void BottomSheet::dismiss() {
    // A closed sheet is hidden until its deferred deletion, so a second call in between emits
    // nothing.
    if (!isVisible())
        return;
    emit dismissed();
    close();
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::veil);
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
    if (!m_sheet->geometry().contains(event->position().toPoint()))
        dismiss();
    // Accepted inside and outside the panel alike, or the press would go on to the window
    // underneath.
    event->accept();
}

void BottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        dismiss();
    else
        QWidget::keyPressEvent(event);
}

bool BottomSheet::focusNextPrevChild(bool next) {
    // The focus stays inside the sheet while it is open.
    if (m_focusable.isEmpty())
        return false;
    const qsizetype at = m_focusable.indexOf(focusWidget());
    const qsizetype count = m_focusable.size();
    // Adding count - 1 steps back without going negative: with 3 entries, back from 0 gives (0 +
    // 2) % 3 = 2, and forward from 2 gives 0. No focused entry (-1) counts as the first.
    m_focusable[((at < 0 ? 0 : at) + (next ? 1 : count - 1)) % count]->setFocus(
        next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        m_sheet->setFixedWidth(width());
        m_sheet->move(0, height() - m_sheet->height());
    }
    return QWidget::eventFilter(watched, event);
}
