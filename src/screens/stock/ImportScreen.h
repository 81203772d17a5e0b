#pragma once

#include "model/CsvImport.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <vector>

class ImportPreviewModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class StockLines;

// "Importer": a CSV file brought into one list of the shop (inventory lines, purchases or sales).
// The file's columns go to the form's fields as guessed, which the user may change; every row is
// shown as it will be written, or as the file gives it with the cell that does not read marked;
// "Importer" writes every row in one transaction, or none when one is refused; "Importer les N
// lignes valides" writes the others and puts the refused rows, as they were, in a file to correct
// and bring in again. Then the page goes.
class ImportScreen final : public QWidget {
    Q_OBJECT
  public:
    // `file`: read for the list's kind of line; `listName`: "Ventes"…; `filePath`: the file the
    // user chose.
    ImportScreen(std::shared_ptr<StockLines> lines, CsvImport file, QString listName, QString filePath,
                 QWidget* parent = nullptr);
    ~ImportScreen() override;

    const CsvImport& file() const { return m_import; }
    const std::vector<CsvImport::Row>& rows() const { return m_rows; }
    // How many rows do not read (nothing is written while one does not).
    std::size_t refusedRows() const { return m_refused; }
    bool isReady() const { return m_ready; }

  signals:
    // The rows were written (`count` lines), or the write was refused (`error`).
    void imported(std::size_t count);
    void importFailed(const QString& error);

  private:
    QCoro::Task<> readShop();
    // Every row, or (`validOnly`) the rows that read, the others written to a file to correct.
    QCoro::Task<> importRows(bool validOnly);
    // The refused rows in a file beside the imported one (else in the downloads); its path, or
    // the error.
    QString writeRefusedRows(QString& error) const;
    // The mapping as the choices show it, the rows read again with it.
    void mappingChosen();
    void showMapping();
    void showRows();

    std::shared_ptr<StockLines> m_lines;
    QString m_listName;
    CsvImport m_import;
    CsvImport::KnownLabels m_shop;
    std::vector<CsvImport::Row> m_rows;
    std::size_t m_refused = 0;
    bool m_ready = false;
    bool m_importing = false;
    QString m_filePath;
    QString m_saveKeyPrefix; // one import, sent again after a broken link, is stored once
    QLabel* m_fileText;
    QCheckBox* m_header;
    std::vector<QComboBox*> m_choices; // one per field
    QTableView* m_table;
    ImportPreviewModel* m_model;
    QLabel* m_summary;
    QPushButton* m_confirm;
    QPushButton* m_confirmValid;
};
