/*
 * Keeps a JSON array of imported files in the preferences. Both functions read the whole array
 * afresh; add appends to it and writes it back whole, find compares shop, kind and fingerprint.
 */
#include "store/ImportRecord.h"

#include "core/Clock.h"
#include "model/Json.h"
#include "store/PreferencesStore.h"

#include <nlohmann/json.hpp>

namespace ImportRecord {
namespace {
// The stored entries; a damaged record counts as none (it only helps notice a file twice).
Json entries(const PreferencesStore& store) {
    try {
        if (const auto text = store.read(QString::fromLatin1(kKey))) {
            Json read = jsonFromText(*text);
            if (read.is_array())
                return read;
        }
    } catch (const std::exception&) {
    }
    // Text that does not parse or is no array ends here too, so the next add replaces it with a
    // new array.
    return Json::array();
}

bool sameFile(const Json& entry, const QString& shopId, std::int64_t type, const QByteArray& fingerprint) {
    // value() gives its default for a missing key but throws when the key holds another type, and
    // one such entry must not stop the search.
    try {
        return entry.is_object() && entry.value("boutique", std::string()) == shopId.toStdString() &&
               entry.value("type", std::int64_t{-1}) == type &&
               entry.value("empreinte", std::string()) == fingerprint.toStdString();
    } catch (const std::exception&) {
        return false; // an entry of another shape
    }
}
} // namespace

QCoro::Task<std::optional<Entry>> find(QString shopId, std::int64_t type, QByteArray fingerprint) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    std::optional<Entry> found;
    // The loop goes on after a match: entries are appended, so the last match is the latest
    // import.
    for (const Json& entry : entries(*store))
        if (sameFile(entry, shopId, type, fingerprint)) {
            // Set before the details are read: a match whose day or count has the wrong type still
            // counts as found, with an empty day and 0 lines.
            found = Entry{};
            try {
                found = Entry{QString::fromStdString(entry.value("jour", std::string())),
                              entry.value("lignes", std::int64_t{0})};
            } catch (const std::exception&) {
            }
        }
    co_return found;
}

// Nothing is replaced: a file imported twice has two entries.
QCoro::Task<> add(QString shopId, std::int64_t type, QByteArray fingerprint, std::int64_t lines) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    Json all = entries(*store);
    Json entry = Json::object();
    entry["boutique"] = shopId.toStdString();
    entry["type"] = type;
    entry["empreinte"] = fingerprint.toStdString();
    entry["jour"] = Clock::current().now().date().toString(QStringLiteral("dd/MM/yyyy")).toStdString();
    entry["lignes"] = lines;
    all.push_back(std::move(entry));
    auto writing = store->write(QString::fromLatin1(kKey), jsonToText(all));
    co_await std::move(writing);
}
} // namespace ImportRecord
