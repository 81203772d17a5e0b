#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <vector>

// Every label a shop's lines carry, whatever their kind: what the entry form proposes as a label is
// typed, and what it asks about before a new article or another spelling of one is saved. Loaded
// once per opened shop, then kept up to date with the shop's writes.
class ShopLabels final {
  public:
    enum class State { NotLoaded, Loaded, Failed };

    ShopLabels() = default;
    ShopLabels(const ShopLabels&) = delete;
    ShopLabels& operator=(const ShopLabels&) = delete;
    ~ShopLabels();

    State state() const { return m_state; }
    void reset(const std::vector<QString>& labels);
    void markLoaded();
    void fail();
    void add(const QString& label);

    // What a save pressed before the labels are read awaits: it goes on once they are read or
    // their read failed (at once when that is done), from the event loop, never inside the
    // call that settled them.
    struct Settled {
        const ShopLabels* labels;
        bool await_ready() const noexcept { return labels->m_state != State::NotLoaded; }
        void await_suspend(std::coroutine_handle<> waiting) const { labels->m_waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    Settled settled() const { return Settled{this}; }

    bool contains(const QString& label) const { return m_labels.contains(label); }
    // Up to `most` labels that start like `typed`, letter case and accents aside, in that order;
    // `typed` itself is left out.
    QStringList startingWith(const QString& typed, int most) const;
    // The labels that are the same article as `label` (labelIdentity) spelt otherwise.
    QStringList otherSpellings(const QString& label) const;

  private:
    void settle();

    State m_state = State::NotLoaded;
    mutable std::vector<std::coroutine_handle<>> m_waiting;
    QHash<QString, bool> m_labels;
    QHash<QString, QStringList> m_byIdentity;
    // Folded labels beside their spelling, sorted; made again after a change.
    mutable std::vector<std::pair<QString, QString>> m_folded;
    mutable bool m_foldedStale = true;
};
