/*
 * Stacks an app bar over one article list, set through its parameters to critical lines grouped by
 * label; the bar's export menu takes that same list.
 */
#include "screens/stock/CriticalStockScreen.h"

#include "screens/stock/ArticleListView.h"
#include "screens/stock/ListExport.h"
#include "ui/AppBar.h"
#include "ui/PageStack.h"

#include <QShortcut>
#include <QVBoxLayout>

CriticalStockScreen::CriticalStockScreen(std::shared_ptr<StockLines> lines, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("criticalStockScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(tr("Stocks critiques"), true, this);
    PageStack::popOnBack(this, bar);
    // Its export is a purchase list: each label with how many to order.
    auto* exporting = bar->addTextButton(QStringLiteral("exportButton"), tr("Exporter"));
    // The list is looked up when this function is called, not captured now: m_list has no value
    // until the view is created below, so nothing may call it earlier.
    ListExport::attachMenu(
        exporting, [this] { return m_list; }, [] { return tr("Stocks critiques"); });
    layout->addWidget(bar);
    ArticleListParams params;
    params.formTitle = tr("Stock Critique");
    params.aggregate = true;
    params.criticalOnly = true;
    params.typeCode = -1;
    params.groupBy = QStringList{QStringLiteral("libelle")};
    m_list = new ArticleListView(params, std::move(lines), this);
    layout->addSpacing(8);
    layout->addWidget(m_list, 1);
}

void CriticalStockScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opened, the page puts the cursor in its label search.
    if (!m_shownOnce) {
        // Qt sends a show event each time the page reappears; the flag keeps later ones from
        // pulling the focus away from where the user left it.
        m_shownOnce = true;
        m_list->focusFirstField();
    }
}
