#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

// The files brought into the shops' lists, kept in the preferences under "importsCsv" (the file's
// fingerprint, the shop, the kind of line, the day and how many lines): a file brought into the
// same list again is noticed before it is.
namespace ImportRecord {
inline constexpr const char* kKey = "importsCsv";

struct Entry {
    QString day; // "dd/MM/yyyy"
    std::int64_t lines = 0;
};

// When the file of `fingerprint` was brought into the list of kind `type` of shop `shopId`.
QCoro::Task<std::optional<Entry>> find(QString shopId, std::int64_t type, QByteArray fingerprint);
// Notes that it was, today.
QCoro::Task<> add(QString shopId, std::int64_t type, QByteArray fingerprint, std::int64_t lines);
} // namespace ImportRecord
