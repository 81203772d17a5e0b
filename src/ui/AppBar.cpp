/*
 * Lays out one row: an optional back button, the title, then text buttons in the order they are
 * added. Only the title has a stretch factor, so it takes the spare width and pushes the buttons
 * to the right edge. A click on the back button leaves as backRequested; the bar itself navigates
 * nowhere.
 */
#include "ui/AppBar.h"

#include "ui/ElidedLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

AppBar::AppBar(const QString& title, bool withBack, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appBar"));
    // A QWidget subclass paints no style-sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(56);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 0, 12, 0);
    m_layout->setSpacing(4);
    if (withBack) {
        m_back = new QToolButton(this);
        m_back->setObjectName(QStringLiteral("backButton"));
        m_back->setText(Theme::glyph(Theme::Icon::back));
        m_back->setAccessibleName(tr("Retour"));
        m_back->setToolTip(tr("Retour"));
        m_back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
        m_back->setCursor(Qt::PointingHandCursor);
        connect(m_back, &QToolButton::clicked, this, &AppBar::backRequested);
        m_layout->addWidget(m_back);
    } else {
        // With no arrow, 8 more pixels after the 8-pixel margin keep the title off the window's
        // edge.
        m_layout->addSpacing(8);
    }
    // A long shop name gives way to the bar's buttons: cut with "…", whole on hover.
    m_title = new ElidedLabel(title, 1, this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addWidget(m_title, 1);
}

void AppBar::setTitle(const QString& title) {
    m_title->setText(title);
}
QString AppBar::title() const {
    return m_title->text();
}

QPushButton* AppBar::addTextButton(const QString& objectName, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    m_layout->addWidget(button);
    return button;
}
