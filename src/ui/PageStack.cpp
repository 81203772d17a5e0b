/*
 * Keeps pages in a QStackedWidget beside a list of the widgets that had the focus before each
 * push. push adds to both and pop takes from both, so the list's last entry belongs to the top
 * page as long as pages come and go through these two methods.
 */
#include "ui/PageStack.h"

#include "ui/AppBar.h"

#include <QShortcut>

#include <QApplication>

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("pageStack"));
}

PageStack* PageStack::of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w))
            return stack;
    return nullptr;
}

void PageStack::push(QWidget* page) {
    m_focusBefore.emplace_back(QApplication::focusWidget());
    addWidget(page);
    setCurrentWidget(page);
    // A page that put the focus somewhere as it showed keeps it there.
    if (!page->isAncestorOf(QApplication::focusWidget()))
        page->setFocus();
    emit pagePushed(page);
}

void PageStack::pop() {
    if (count() <= 1)
        return;
    QWidget* top = widget(count() - 1);
    removeWidget(top);
    // removeWidget leaves the page alive. Its deletion is deferred because pop may be running
    // inside a signal that the page's own shortcut or bar sent.
    top->deleteLater();
    setCurrentIndex(count() - 1);
    QPointer<QWidget> before = m_focusBefore.empty() ? nullptr : m_focusBefore.back();
    if (!m_focusBefore.empty())
        m_focusBefore.pop_back();
    if (before && before->isVisible())
        before->setFocus(Qt::OtherFocusReason);
}

void PageStack::popOnBack(QWidget* page, AppBar* bar) {
    auto back = [page] {
        if (PageStack* stack = PageStack::of(page))
            stack->pop();
    };
    QObject::connect(bar, &AppBar::backRequested, page, back);
    // The shortcut belongs to the page and reacts only while the focus is in it, so pages lower in
    // the stack don't answer the same key.
    auto* escape =
        new QShortcut(QKeySequence(Qt::Key_Escape), page, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, page, back);
}
