#pragma once

#include "model/CsvImport.h"

#include <QAbstractTableModel>

#include <vector>

// The rows of a file as they will be written: the file's line, the fields, and what becomes of
// the row ("nouvel article", a label written as the shop writes it) or why it does not read.
class ImportPreviewModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit ImportPreviewModel(std::int64_t type, QObject* parent = nullptr);

    void setRows(const std::vector<CsvImport::Row>* rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::int64_t m_type;
    const std::vector<CsvImport::Row>* m_rows = nullptr;
};
