#include "store/PreferencesStore.h"

#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/PrivateFiles.h"
#include "core/ProcessInstance.h"
#include "core/Retry.h"
#include "core/WholeFileWriter.h"
#include "model/Json.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

// The whole file as read: every key, the application's and any other, in file order.
struct PreferencesStore::Document {
    Json object = Json::object();
};

namespace {
std::unique_ptr<PreferencesStore>& shared() {
    return ProcessInstance<OpenedPreferences>::get().store;
}

std::string fileKey(const QString& key) {
    return PreferencesStore::kKeyPrefix + key.toStdString();
}
} // namespace

PreferencesStore::PreferencesStore(QString filePath)
    : m_filePath(std::move(filePath)), m_document(std::make_unique<Document>()) {}

PreferencesStore::~PreferencesStore() = default;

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

void PreferencesStore::load() {
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw PreferencesError(QCoreApplication::translate("PreferencesStore", "Impossible de lire %1 : %2")
                                   .arg(m_filePath, file.errorString())
                                   .toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    const bool emptied = bytes.trimmed().isEmpty();
    Json object = emptied ? Json() : Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (object.is_object()) {
        m_document->object = std::move(object);
        return;
    }
    // An emptied or damaged file opens from the spare copy, or as an empty store, but only once a
    // copy of it is safe: the next write replaces the file, which may still hold every shop.
    SetAside setAside{keepCopyAside(), emptied, std::nullopt};
    QFile spare(spareFilePath());
    if (spare.open(QIODevice::ReadOnly)) {
        const QByteArray spareBytes = spare.readAll();
        Json spareObject = Json::parse(spareBytes.constBegin(), spareBytes.constEnd(), nullptr, false);
        if (spareObject.is_object()) {
            m_document->object = std::move(spareObject);
            setAside.takenFromSpare = QFileInfo(spare).lastModified();
        }
    }
    logLine((emptied ? QStringLiteral("⚠️ Fichier de préférences vide, copie conservée : ")
                     : QStringLiteral("⚠️ Fichier de préférences illisible, copie conservée : ")) +
            setAside.copy +
            (setAside.takenFromSpare ? QStringLiteral(" ; préférences reprises de ") + spareFilePath()
                                     : QString()));
    m_setAsideAtOpening = std::move(setAside);
}

QString PreferencesStore::keepCopyAside() const {
    QString aside =
        Paths::unusedName(m_filePath + QStringLiteral(".illisible-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QFile source(m_filePath);
    // QFile::copy writes a temporary file and names it only once complete: a copy cut short
    // leaves nothing that could pass for a good one.
    if (!source.copy(aside) || !PrivateFiles::restrictFile(aside))
        throw PreferencesError(
            QCoreApplication::translate(
                "PreferencesStore",
                "Le fichier de préférences est illisible et n'a pas pu être copié à part (%1) : %2")
                .arg(source.errorString(), m_filePath)
                .toStdString());
    return aside;
}

std::optional<QString> PreferencesStore::read(const QString& key) const {
    const Json& object = m_document->object;
    const auto it = object.find(fileKey(key));
    if (it == object.end())
        return std::nullopt;
    if (!it->is_string())
        throw PreferencesError(
            QCoreApplication::translate(
                "PreferencesStore",
                "La valeur enregistrée sous « %1 » est endommagée : un texte est attendu, pas %2.")
                .arg(QString::fromStdString(fileKey(key)), QString::fromUtf8(it->type_name()))
                .toStdString());
    return toQString(it->get_ref<const std::string&>());
}

QString PreferencesStore::writeOnce() const {
    const QByteArray bytes = QByteArray::fromStdString(m_document->object.dump());
    QString error = WholeFileWriter::writeAll(m_filePath, bytes, WholeFileWriter::Access::OwnerOnly);
    // The spare copy follows the file, so that a file emptied later (a power cut, a copying tool)
    // loses no shop; its own failure costs only the spare.
    if (error.isEmpty())
        if (const QString spareError =
                WholeFileWriter::writeAll(spareFilePath(), bytes, WholeFileWriter::Access::OwnerOnly);
            !spareError.isEmpty())
            logLine(QStringLiteral("⚠️ Copie de secours des préférences non écrite : ") + spareError);
    return error;
}

QCoro::Task<> PreferencesStore::write(const QString& key, const QString& value) {
    const std::string name = fileKey(key);
    Json& object = m_document->object;
    std::optional<Json> previous;
    if (const auto it = object.find(name); it != object.end())
        previous = *it;
    object[name] = value.toStdString();
    QString error;
    // Each attempt writes the whole current memory copy, so the last write always wins. On Windows
    // the final rename fails for a moment while another program holds the file.
    auto writing = Retry::untilDoneAsync([this, &error] {
        error = writeOnce();
        return error.isEmpty() ? Retry::Outcome::Done : Retry::Outcome::TryAgain;
    });
    if (co_await std::move(writing))
        co_return;
    // What the memory holds must be what the disk holds: the change is taken back.
    if (previous)
        object[name] = std::move(*previous);
    else
        object.erase(name);
    logLine(QStringLiteral("❌ Échec d'écriture des préférences (") + m_filePath + QStringLiteral(") : ") +
            error);
    if (error.startsWith(QCoreApplication::translate("PreferencesStore", "Espace disque insuffisant")))
        throw PreferencesError(error.toStdString() + " — " + kWriteFailed + ".");
    throw PreferencesError(std::string(kWriteFailed) + " (" + error.toStdString() + ").");
}
