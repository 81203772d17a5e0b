#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

// A stored preference that cannot be used: a value of the wrong kind, or a file that could not be
// written. Its message is French and meant for the user.
class PreferencesError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The application's private key-value store of texts: one JSON file in the support directory,
// read once into memory, rewritten whole and atomically on every write. Keys it does not know,
// and values it cannot read, are written back as they were found.
class PreferencesStore;

// Where the one opened store of the process is kept (ProcessInstance<OpenedPreferences>: tests
// drop it to read the file again).
struct OpenedPreferences {
    std::unique_ptr<PreferencesStore> store;
};

class PreferencesStore final {
  public:
    static constexpr const char* kFileName = "preferences.json";
    static constexpr const char* kKeyPrefix = "boutiquier.";
    static constexpr const char* kWriteFailed = "Vos modifications n'ont pas pu être enregistrées";

    // The one store of the process, opened on the first request. A failed opening is not kept:
    // the next request tries again. A damaged file (not a JSON object) or an emptied one is copied
    // aside first and opens from the spare copy, or as an empty store when there is none; when
    // the copy aside cannot be made, the opening fails and writes nothing.
    static QCoro::Task<PreferencesStore*> open();

    // The text stored under `key`, or nothing when the key is absent. A value that is present but
    // not a text is a damaged record: throws PreferencesError.
    std::optional<QString> read(const QString& key) const;
    // Changes the key and writes the file. When the file cannot be written after a few attempts,
    // the memory copy is put back as it was and the task throws PreferencesError (kWriteFailed).
    QCoro::Task<> write(const QString& key, const QString& value);
    // Copies the file aside as "preferences.json.illisible-<time>" (never over an earlier copy)
    // and gives the copy's path; throws PreferencesError when the copy cannot be made.
    QString keepCopyAside() const;

    QString filePath() const { return m_filePath; }
    // What was found wrong with the file when this store opened: the copy set aside, whether it
    // was emptied (0 bytes, or only blanks) rather than unreadable, and the time of the spare
    // copy the store was taken from instead, if one could be read.
    struct SetAside {
        QString copy;
        bool emptied = false;
        std::optional<QDateTime> takenFromSpare;
    };
    // Given once (for the window to say it), then nothing.
    std::optional<SetAside> takeCopySetAsideAtOpening() {
        return std::exchange(m_setAsideAtOpening, std::nullopt);
    }
    // The spare copy written after every write, read when the file itself is emptied or damaged.
    QString spareFilePath() const { return m_filePath + QStringLiteral(".copie"); }
    ~PreferencesStore();

  private:
    struct Document;
    explicit PreferencesStore(QString filePath);
    void load();
    // One attempt at replacing the file; returns the error text, empty on success.
    QString writeOnce() const;

    QString m_filePath;
    std::unique_ptr<Document> m_document;
    std::optional<SetAside> m_setAsideAtOpening;
};
