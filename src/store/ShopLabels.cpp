/*
 * Keeps a shop's labels to suggest completions and to find other spellings of one label.
 * Coroutines waiting on them are resumed after a load, a failure or destruction, so being resumed
 * does not prove the labels are there.
 */
#include "store/ShopLabels.h"

#include "model/LabelFolding.h"

#include <QTimer>

#include <algorithm>

ShopLabels::~ShopLabels() {
    settle(); // a waiting save goes on (its form checks it is still there)
}

void ShopLabels::reset(const std::vector<QString>& labels) {
    m_labels.clear();
    m_byIdentity.clear();
    m_state = State::Loaded;
    for (const QString& label : labels)
        add(label);
    settle();
}

void ShopLabels::markLoaded() {
    m_state = State::Loaded;
    settle();
}

void ShopLabels::fail() {
    m_state = State::Failed;
    settle();
}

void ShopLabels::settle() {
    // The list is emptied first, so each handle is resumed once; resuming from the event loop lets
    // the caller, even the destructor, finish before.
    for (const std::coroutine_handle<> waiting : std::exchange(m_waiting, {}))
        QTimer::singleShot(0, [waiting] { waiting.resume(); });
}

void ShopLabels::add(const QString& label) {
    if (m_labels.contains(label))
        return;
    m_labels.insert(label, true);
    m_byIdentity[labelIdentity(label)].append(label);
    m_foldedStale = true;
}

QStringList ShopLabels::startingWith(const QString& typed, int most) const {
    const QString prefix = foldLabel(typed.trimmed());
    QStringList found;
    if (prefix.isEmpty())
        return found;
    // Folding and sorting wait for the next search, so adding many labels costs one sort.
    if (m_foldedStale) {
        m_folded.clear();
        m_folded.reserve(static_cast<std::size_t>(m_labels.size()));
        for (auto it = m_labels.constBegin(); it != m_labels.constEnd(); ++it)
            m_folded.emplace_back(foldLabel(it.key()), it.key());
        std::sort(m_folded.begin(), m_folded.end());
        m_foldedStale = false;
    }
    // The empty second half sorts before any spelling, so the search starts at the first match;
    // sorting keeps the others right after it.
    auto it = std::lower_bound(m_folded.begin(), m_folded.end(), std::pair{prefix, QString()});
    for (; it != m_folded.end() && it->first.startsWith(prefix) && found.size() < most; ++it)
        if (it->second != typed)
            found << it->second;
    return found;
}

QStringList ShopLabels::otherSpellings(const QString& label) const {
    QStringList others = m_byIdentity.value(labelIdentity(label));
    others.removeAll(label);
    return others;
}
