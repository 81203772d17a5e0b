/*
 * Sets a table view up for plain display in one call; its model, selection mode and column widths
 * stay as the caller has them.
 */
#include "ui/ReadOnlyTable.h"

#include <QHeaderView>
#include <QTableView>

void makeReadOnlyTable(QTableView* table, int rowHeight) {
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
}
