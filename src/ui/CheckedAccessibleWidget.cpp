#include "ui/CheckedAccessibleWidget.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QFocusFrame>
#include <QMenu>
#include <QScrollBar>

CheckedAccessibleWidget::CheckedAccessibleWidget(QWidget* widget) : QAccessibleWidget(widget) {}

QWidgetList CheckedAccessibleWidget::accessibleChildren() const {
    QWidgetList children;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget())) {
        // Its parts by their own state, not by whether the area shows: a covered page keeps its
        // children as they were counted.
        children << area->viewport();
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            if (QWidget* container = bar ? bar->parentWidget() : nullptr;
                container && container != area && !bar->isHidden() && !container->isHidden())
                children << container;
        if (QWidget* corner = area->cornerWidget(); corner && !corner->isHidden())
            children << corner;
        children.removeAll(nullptr);
        return children;
    }
    for (QObject* object : widget()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || qobject_cast<QFocusFrame*>(child) || qobject_cast<QMenu*>(child) ||
            child->objectName() == QLatin1String("qt_rubberband") ||
            child->objectName() == QLatin1String("qt_spinbox_lineedit"))
            continue;
        children << child;
    }
    return children;
}

int CheckedAccessibleWidget::childCount() const {
    return static_cast<int>(accessibleChildren().size());
}

QAccessibleInterface* CheckedAccessibleWidget::child(int index) const {
    const QWidgetList children = accessibleChildren();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                 : nullptr;
}

int CheckedAccessibleWidget::indexOfChild(const QAccessibleInterface* child) const {
    if (!child)
        return -1;
    return static_cast<int>(accessibleChildren().indexOf(qobject_cast<QWidget*>(child->object())));
}

namespace {
// Asked before Qt's own factories for each class of a widget, most derived first: answers for a
// scroll area that is no more than one, and when the search has come down to QWidget itself (where
// Qt would make its plain interface).
QAccessibleInterface* checkedWidgetFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QWidget") || className == QLatin1String("QScrollArea") ||
        className == QLatin1String("QAbstractScrollArea"))
        return new CheckedAccessibleWidget(static_cast<QWidget*>(object));
    return nullptr;
}
} // namespace

void CheckedAccessibleWidget::install() {
    QAccessible::installFactory(checkedWidgetFactory);
}
