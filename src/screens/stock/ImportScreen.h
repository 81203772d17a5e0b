#pragma once

#include "model/CsvImport.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <vector>

class ImportPreviewModel;
class InsertProgress;
class QProgressBar;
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
// and bring in again. Then the page goes. The rows are read and the lines made off the window's
// thread; while they are written a bar shows how far it is, and "Annuler" stops it, nothing written.
class ImportScreen final : public QWidget {
    Q_OBJECT
  public:
    // `file`: read for the list's kind of line; `listName`: "Ventes"…; `filePath`: the file the
    // user chose.
    ImportScreen(std::shared_ptr<StockLines> lines, CsvImport file, QString listName, QString filePath,
                 QWidget* parent = nullptr);
    ~ImportScreen() override;

    const CsvImport& file() const { return m_import; }
    const std::vector<CsvImport::Row>& rows() const { return *m_rows; }
    // How many rows do not read (nothing is written while one does not).
    std::size_t refusedRows() const { return m_refused; }
    // The shop's labels read and the rows read against them (again after a change of columns).
    bool isReady() const { return m_ready; }
    bool isImporting() const { return m_importing; }

  signals:
    // The rows were written (`count` lines), or the write was refused (`error`).
    void imported(std::size_t count);
    void importFailed(const QString& error);

  private:
    QCoro::Task<> readShop();
    // The rows read with the mapping, off the window's thread; a later request replaces it.
    QCoro::Task<> readRows();
    // Every row, or (`validOnly`) the rows that read, the others written to a file to correct.
    QCoro::Task<> importRows(bool validOnly);
    // The mapping as the choices show it, the rows read again with it.
    void mappingChosen();
    void showMapping();
    void showRows();
    void cancelClicked();

    std::shared_ptr<StockLines> m_lines;
    QString m_listName;
    CsvImport m_import;
    CsvImport::KnownLabels m_shop;
    std::shared_ptr<const std::vector<CsvImport::Row>> m_rows;
    std::size_t m_refused = 0;
    std::uint64_t m_rowsAsked = 0; // the latest reading of the rows
    bool m_ready = false;
    bool m_importing = false;
    std::shared_ptr<InsertProgress> m_writing; // while the lines are written
    QString m_filePath;
    QString m_saveKeyPrefix; // one import, sent again after a broken link, is stored once
    QLabel* m_fileText;
    QCheckBox* m_header;
    std::vector<QComboBox*> m_choices; // one per field
    QTableView* m_table;
    ImportPreviewModel* m_model;
    QLabel* m_summary;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    QPushButton* m_confirmValid;
};
