#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// Every label a shop's lines carry, whatever their kind: what the entry form proposes as a label is
// typed, and what it asks about before a new article or another spelling of one is saved. Loaded
// once per opened shop, then kept up to date with the shop's writes.
class ShopLabels final {
  public:
    enum class State { NotLoaded, Loaded, Failed };

    State state() const { return m_state; }
    void reset(const std::vector<QString>& labels);
    void markLoaded() { m_state = State::Loaded; }
    void fail() { m_state = State::Failed; }
    void add(const QString& label);

    bool contains(const QString& label) const { return m_labels.contains(label); }
    // Up to `most` labels that start like `typed`, letter case and accents aside, in that order;
    // `typed` itself is left out.
    QStringList startingWith(const QString& typed, int most) const;
    // The labels that are the same article as `label` (labelIdentity) spelt otherwise.
    QStringList otherSpellings(const QString& label) const;

  private:
    State m_state = State::NotLoaded;
    QHash<QString, bool> m_labels;
    QHash<QString, QStringList> m_byIdentity;
    // Folded labels beside their spelling, sorted; made again after a change.
    mutable std::vector<std::pair<QString, QString>> m_folded;
    mutable bool m_foldedStale = true;
};
