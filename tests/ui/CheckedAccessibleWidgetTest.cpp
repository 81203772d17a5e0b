// A screen reader reads the window through accessible interfaces, from another process and a
// moment after it counted their children: what it asks for must be answered whatever happened
// in between.
#include "ui/CheckedAccessibleWidget.h"
#include "support/GuiFixture.h"

#include <QAccessible>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// 30 shops: the chooser is longer than the window and scrolls.
QString thirtyShops() {
    QString shops;
    for (int i = 1; i <= 30; ++i)
        shops += QStringLiteral(R"(%1{"id":"s%2","nom":"Boutique %2","ville":"Lyon"})")
                     .arg(i == 1 ? QString() : QStringLiteral(","))
                     .arg(i);
    return QStringLiteral(R"({"boutiques":[%1],"selectedBoutiqueId":"0"})").arg(shops);
}
} // namespace

using CheckedAccessibleWidgetTest = GuiFixture;

// The chooser's scroll bar counted, then the company view opened over it: each child counted is
// still given (Qt's own interface counted the bar only while it showed and read past its list).
TEST_F(CheckedAccessibleWidgetTest, ChildrenCountedBeforeACoveringPageAreStillGiven) {
    CheckedAccessibleWidget::install();
    startWith(thirtyShops());
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>("companyButton") != nullptr; }));
    auto* scroll = find<QScrollArea>("homeScroll");
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->isVisible(); }));
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(scroll);
    ASSERT_NE(area, nullptr);
    const int counted = area->childCount();
    EXPECT_EQ(counted, 2); // the page and its scroll bar

    click(find<QPushButton>("companyButton"));
    ASSERT_TRUE(waitUntil([&] { return !scroll->isVisible(); }));
    EXPECT_EQ(area->childCount(), counted);
    for (int i = 0; i < counted; ++i) {
        QAccessibleInterface* child = area->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(area->indexOfChild(child), i);
    }
    EXPECT_EQ(area->child(counted), nullptr);
    EXPECT_EQ(area->child(-1), nullptr);
    // A plain widget asked past its children answers nothing too.
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(find<QWidget>("homePage"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->child(page->childCount()), nullptr);
}
