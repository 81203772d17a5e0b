#pragma once

#include "db/ShopHistory.h"
#include "screens/stock/ListReport.h"

#include <QCoroTask>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class StockLines;

// "Historique": the changes and deletions of a shop's lines (or of one line), newest first, of a
// day or a period, of every till or one: when, which till and account, what the line was and what
// it is now. A deleted line is written again with "Rétablir" (a new line, itself in the history).
// Above the table, whether the history is whole: from which row another program changed or
// removed it. The till's own name ("Nom de ce poste") is given here.
class HistoryScreen final : public QWidget {
    Q_OBJECT
  public:
    // `line`: that line's versions alone.
    HistoryScreen(std::shared_ptr<StockLines> lines, QString shopName, std::optional<std::int64_t> line = {},
                  QWidget* parent = nullptr);

    const ShopHistory::Read& shown() const { return m_read; }
    bool isLoaded() const { return m_loaded; }
    // "Modification", "Suppression", "Rétablissement".
    static QString describeKind(const QString& kind);

  signals:
    void loaded();

  private:
    QCoro::Task<> reload();
    // The period chosen (a day asked in the calendar), the rows read again.
    QCoro::Task<> periodChosen();
    QCoro::Task<> restoreCurrent();
    QCoro::Task<> renameTill();
    ShopHistory::Query query() const;
    void showRows();
    void currentChanged();
    // The rows shown, as the printed report and the CSV file give them.
    ListReport::Content report() const;
    QString writeCsv() const;

    std::shared_ptr<StockLines> m_lines;
    std::optional<std::int64_t> m_line;
    QString m_shopName;
    ShopHistory::Read m_read;
    bool m_loaded = false;
    std::uint64_t m_reads = 0; // the latest read: an earlier one's answer is dropped
    QComboBox* m_period;
    QComboBox* m_till;
    QLabel* m_integrity;
    QTableWidget* m_table;
    QPushButton* m_restore;
    QLineEdit* m_tillName;
    QSpinBox* m_keptMonths;
};
