#pragma once

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>

// The application's private key-value store of texts: one JSON file in the support directory,
// read once into memory, rewritten whole and atomically on every write.
class PreferencesStore final {
  public:
    static constexpr const char* kFileName = "preferences.json";
    static constexpr const char* kKeyPrefix = "boutiquier.";

    // The one store of the process, opened on the first request. A failed opening is not kept:
    // the next request tries again.
    static QCoro::Task<PreferencesStore*> open();
    static void resetForTests();

    std::optional<QString> read(const QString& key) const;
    // Changes the memory copy at once, then writes the file. A failed disk write is logged and
    // leaves the memory copy changed; it does not fail the task.
    QCoro::Task<> write(const QString& key, const QString& value);

    QString filePath() const { return m_filePath; }

  private:
    explicit PreferencesStore(QString filePath) : m_filePath(std::move(filePath)) {}
    void load();
    // One attempt at replacing the file; returns the error text, empty on success.
    QString writeOnce() const;

    QString m_filePath;
    std::map<QString, QString> m_entries;
};
