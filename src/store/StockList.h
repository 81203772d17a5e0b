#pragma once

#include "db/ArticleQueries.h"
#include "model/LabelIndex.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The rows of one list as a finished read gives them, made ready on the database worker.
struct LoadedRows {
    std::vector<Article> lines;         // oldest first: the list's rows in reverse
    std::vector<std::int64_t> orderIds; // aggregated lists: the id each row is ordered by
    LabelIndex index;
    QHash<std::int64_t, QString> transfers; // line id → the other shop
    std::size_t unreadable = 0;
    std::string firstProblem; // why the first unreadable row was left out

    // Turns a read (newest first) into the list's storage, off the user-interface thread.
    static LoadedRows fromFetched(FetchedLines fetched);
};

// One list of a shop's lines, newest first, as a fresh fetch of its parameters gives it. It is
// loaded and kept in step with every write by StockLines; models show it through a Listener.
// Rows are kept oldest first, so that a new line (the highest id) is added at the end.
class StockList final {
  public:
    enum class State { Loading, Complete, Failed };

    // What a list tells the model that shows it, in shown rows (0: the newest).
    class Listener {
      public:
        virtual void listAboutToReset() = 0;
        virtual void listReset() = 0;
        virtual void rowsAboutToBeInserted(int first, int last) = 0;
        virtual void rowsInserted(int first, int last) = 0;
        virtual void rowsAboutToBeRemoved(int first, int last) = 0;
        virtual void rowsRemoved(int first, int last) = 0;
        virtual void rowChanged(int row) = 0;
        // Loading, loaded or failed; also once a write's change is in.
        virtual void listUpdated() = 0;

      protected:
        ~Listener() = default;
    };

    explicit StockList(FetchParams params);
    ~StockList();
    StockList(const StockList&) = delete;
    StockList& operator=(const StockList&) = delete;

    const FetchParams& params() const { return m_params; }
    State state() const { return m_state; }
    // Why the last load failed (state Failed).
    const QString& failure() const { return m_failure; }
    // Rows of the file that could not be read and are not shown.
    std::size_t unreadable() const { return m_unreadable; }
    // A per-label list whose sums are still being counted (a file another program made, opened
    // for the first time): its first rows are labels whose figures are not known yet.
    bool counting() const { return m_counting; }

    int rowCount() const { return static_cast<int>(m_lines.size()); }
    const Article& at(int row) const { return m_lines[stored(row)]; }
    // The position of a row's label in lowerLabels(), and its day (days since 1970-01-01).
    std::uint32_t labelPosition(int row) const { return m_index.labelOf[stored(row)]; }
    std::int32_t dayOf(int row) const { return m_index.dayOf[stored(row)]; }
    const std::vector<QString>& lowerLabels() const { return m_index.lowerLabels; }
    // Per label (as lowerLabels()): the label as a search compares it (foldLabel).
    const std::vector<QString>& foldedLabels() const { return m_index.foldedLabels; }
    // Per label (as lowerLabels()): Σ quantite × prix of its rows.
    const std::vector<double>& labelAmounts() const { return m_index.amounts; }
    // Each label carried by at least one row, as written.
    QStringList distinctLabels() const;
    // The other shop of a line a transfer wrote (a sale: the shop it went to; a purchase: the one
    // it came from), or nothing for any other line.
    const QString* transferOf(const Article& line) const { return transferIn(m_transfers, line); }
    const QHash<std::int64_t, QString>& transfers() const { return m_transfers; }
    bool hasTransfers() const { return !m_transfers.isEmpty(); }
    // The row of line `id` in a plain list, or nothing.
    std::optional<int> rowOfId(std::int64_t id) const {
        const std::optional<std::size_t> position = findRow(id, nullptr);
        return position ? std::optional<int>(shown(*position)) : std::nullopt;
    }
    // The same among `transfers` (a copy taken for another thread).
    static const QString* transferIn(const QHash<std::int64_t, QString>& transfers, const Article& line);
    // The price of the newest row of `label` (as written), or none when no row carries it.
    std::optional<double> newestPriceOf(const QString& label) const;
    // Σ quantite × prix over every row whose amount is a finite number.
    double totalValue() const { return m_total; }
    // The rows left out of totalValue (see lineAmount).
    std::size_t uncountedRows() const { return m_uncounted; }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // For StockLines.
    std::uint64_t generation() const { return m_generation; }
    std::uint64_t loadSequence() const { return m_loadSequence; }
    void setLoadSequence(std::uint64_t sequence) { m_loadSequence = sequence; }
    // Starts a new load: interrupts the former one and gives the new load's generation.
    std::uint64_t beginLoading(std::shared_ptr<ReadInterruption> interruption);
    void showFirstRows(FetchedLines rows);
    void finishLoading(LoadedRows rows);
    void failLoading(const QString& reason);
    // Puts in what a write changed in this list.
    void apply(ListChange change);

  private:
    std::size_t stored(int row) const { return m_lines.size() - 1 - static_cast<std::size_t>(row); }
    int shown(std::size_t position) const { return static_cast<int>(m_lines.size() - 1 - position); }
    std::int64_t orderKey(std::size_t position) const;
    std::optional<std::size_t> findRow(std::optional<std::int64_t> id, const QString* label) const;
    void insertRow(Article line, std::int64_t orderKey);
    void removeRow(std::size_t position);
    void replaceRow(std::size_t position, Article line);
    void recountTotal();
    void replaceAll(LoadedRows rows);
    template <typename Call> void tell(Call call);

    FetchParams m_params;
    State m_state = State::Loading;
    QString m_failure;
    std::size_t m_unreadable = 0;
    std::vector<Article> m_lines;
    std::vector<std::int64_t> m_orderIds;
    LabelIndex m_index;
    QHash<std::int64_t, QString> m_transfers;
    double m_total = 0.0;
    std::size_t m_uncounted = 0;
    std::vector<Listener*> m_listeners;
    std::uint64_t m_generation = 0;
    std::uint64_t m_loadSequence = 0;
    std::shared_ptr<ReadInterruption> m_interruption;
    bool m_showingFirstRows = false; // the rows are the first ones of the load under way
    bool m_counting = false;
};
