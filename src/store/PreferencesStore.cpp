#include "store/PreferencesStore.h"

#include "app/LogLine.h"
#include "app/Paths.h"
#include "model/Json.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {
std::unique_ptr<PreferencesStore>& shared() {
    static std::unique_ptr<PreferencesStore> store;
    return store;
}

constexpr int kCommitAttempts = 5;
constexpr std::chrono::milliseconds kCommitPause{100};
} // namespace

QCoro::Task<PreferencesStore*> PreferencesStore::open() {
    if (!shared()) {
        // Reading the small file is synchronous, so no second request can start while it runs.
        auto store = std::unique_ptr<PreferencesStore>(
            new PreferencesStore(Paths::join(Paths::supportDirectory(), QString::fromLatin1(kFileName))));
        store->load();
        shared() = std::move(store);
    }
    co_return shared().get();
}

void PreferencesStore::resetForTests() {
    shared().reset();
}

void PreferencesStore::load() {
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Impossible de lire " + m_filePath.toStdString() + " : " +
                                 file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.trimmed().isEmpty())
        return;
    Json object = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!object.is_object()) {
        // A damaged file opens as an empty store, but is kept aside first so nothing is lost.
        const QString aside = m_filePath + QStringLiteral(".illisible-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        QFile::copy(m_filePath, aside);
        logLine(QStringLiteral("⚠️ Fichier de préférences illisible, copie conservée : ") + aside);
        return;
    }
    const std::string prefix = kKeyPrefix;
    for (const auto& [key, value] : object.items()) {
        if (key.rfind(prefix, 0) != 0 || !value.is_string())
            continue;
        m_entries[toQString(key.substr(prefix.size()))] = toQString(value.get<std::string>());
    }
}

std::optional<QString> PreferencesStore::read(const QString& key) const {
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

QString PreferencesStore::writeOnce() const {
    Json object = Json::object();
    for (const auto& [key, value] : m_entries)
        object[kKeyPrefix + key.toStdString()] = value.toStdString();
    const QByteArray bytes = QByteArray::fromStdString(object.dump());

    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return QStringLiteral("impossible de créer le dossier ") + QFileInfo(m_filePath).absolutePath();
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QCoro::Task<> PreferencesStore::write(const QString& key, const QString& value) {
    m_entries[key] = value;
    QString error;
    for (int attempt = 1; attempt <= kCommitAttempts; ++attempt) {
        // Each attempt writes the whole current memory copy, so the last write always wins.
        error = writeOnce();
        if (error.isEmpty())
            co_return;
        // On Windows the final rename fails for a moment while another program holds the file.
        if (attempt < kCommitAttempts)
            co_await QCoro::sleepFor(kCommitPause);
    }
    logLine(QStringLiteral("❌ Échec d'écriture des préférences (") + m_filePath + QStringLiteral(") : ") +
            error);
}
