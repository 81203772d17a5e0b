#pragma once

class QTableView;

// A table that only shows rows: no editing, no grid, one line per cell, Tab going on to the next
// field, no row numbers, and every row the same height (nothing ever measures the rows).
void makeReadOnlyTable(QTableView* table, int rowHeight);
