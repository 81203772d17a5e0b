#pragma once

#include "model/Article.h"
#include "model/LabelIndex.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

// Loaded lines and the index built from them, shared read-only between the model and the view.
struct LoadedLines {
    std::shared_ptr<const std::vector<Article>> lines = std::make_shared<const std::vector<Article>>();
    std::shared_ptr<const LabelIndex> index = std::make_shared<const LabelIndex>();
    std::size_t unreadable = 0; // rows of the file that could not be read and are not shown
};

// The rows of an article list. It serves the loaded lines through a vector of shown positions,
// so a search never copies or re-reads a line.
class ArticleTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Status, Id, Label, Quantity, Price, Date, Amount, Actions };

    explicit ArticleTableModel(std::int64_t typeCode, QObject* parent = nullptr);
    ~ArticleTableModel() override;

    // Shows every line of a new load, whatever the searches hold.
    void setLines(LoadedLines loaded);
    // Keeps the lines whose label contains `label` (case-insensitive) and whose date
    // ("yyyy-MM-dd") contains `date`.
    void applyFilters(const QString& label, const QString& date);

    const std::vector<Article>& allLines() const { return *m_loaded.lines; }
    const Article& lineAt(int row) const;
    Column columnKind(int column) const { return m_columns.at(static_cast<size_t>(column)); }
    // Σ quantite × prix over every loaded line, searches aside.
    double totalValue() const { return m_total; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    QString cellText(const Article& line, Column column) const;

    std::int64_t m_typeCode;
    std::vector<Column> m_columns;
    LoadedLines m_loaded;
    bool m_showAll = true;
    std::vector<std::uint32_t> m_shown;
    double m_total = 0.0;
};
