#include "db/ServerAuthority.h"

#include "core/Paths.h"
#include "core/PrivateFiles.h"
#include "core/WholeFileWriter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <libpq-fe.h>

#include <map>
#include <stdexcept>

namespace {
// A file bigger than this is no certificate authority: it is not read whole.
constexpr qint64 kLargestFile = qint64{1024} * 1024;

// The parts a connection string gives (libpq reads it), by keyword; nothing when it does not read.
std::map<std::string, std::string> connectionParts(const QString& connectionString) {
    std::map<std::string, std::string> parts;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.toUtf8().constData(), &error);
    PQfreemem(error);
    if (!options)
        return parts;
    for (PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val && *option->val)
            parts[option->keyword] = option->val;
    PQconninfoFree(options);
    return parts;
}

// The part `keyword` of the string, else the environment's `variable` as libpq reads it.
std::string partOr(const std::map<std::string, std::string>& parts, const char* keyword,
                   const char* variable) {
    const auto found = parts.find(keyword);
    if (found != parts.end())
        return found->second;
    return qEnvironmentVariable(variable).toStdString();
}

// The server's host as the connection names it (its address when it names no host).
std::string hostOf(const std::map<std::string, std::string>& parts) {
    std::string host = partOr(parts, "host", "PGHOST");
    if (host.empty())
        host = partOr(parts, "hostaddr", "PGHOSTADDR");
    return host;
}

// The length a DER element starting at `data` says it has, header included; 0 when it does not read.
qsizetype derLength(const QByteArray& data, qsizetype at) {
    if (data.size() < at + 2)
        return 0;
    const auto first = static_cast<unsigned char>(data[at + 1]);
    if (first < 0x80)
        return 2 + first;
    const int bytes = first & 0x7f;
    if (bytes == 0 || bytes > 3 || data.size() < at + 2 + bytes)
        return 0;
    qsizetype length = 0;
    for (int i = 0; i < bytes; ++i)
        length = length * 256 + static_cast<unsigned char>(data[at + 2 + i]);
    return 2 + bytes + length;
}

// Whether `der` is one certificate's shape: a sequence, the whole of the bytes, that starts with a
// sequence (what is signed).
bool looksLikeCertificate(const QByteArray& der) {
    if (der.size() < 4 || static_cast<unsigned char>(der[0]) != 0x30 || derLength(der, 0) != der.size())
        return false;
    const auto lengthByte = static_cast<unsigned char>(der[1]);
    const qsizetype inner = 2 + (lengthByte < 0x80 ? 0 : lengthByte & 0x7f);
    if (inner >= der.size() || static_cast<unsigned char>(der[inner]) != 0x30)
        return false;
    const qsizetype innerLength = derLength(der, inner);
    return innerLength > 0 && inner + innerLength <= der.size();
}
} // namespace

namespace ServerAuthority {
bool overNetwork(const QString& connectionString) {
    const std::map<std::string, std::string> parts = connectionParts(connectionString);
    if (parts.empty())
        return false;
    const std::string host = hostOf(parts);
#ifdef Q_OS_WIN
    // libpq's default there is "localhost".
    if (host.empty())
        return true;
#endif
    return !host.empty() && host[0] != '/' && host[0] != '@';
}

QString filePath(const QString& connectionString) {
    const std::map<std::string, std::string> parts = connectionParts(connectionString);
    std::string port = partOr(parts, "port", "PGPORT");
    if (port.empty())
        port = "5432";
    const QByteArray place = QByteArray::fromStdString(hostOf(parts) + ":" + port);
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(place, QCryptographicHash::Sha256).toHex().left(32));
    return Paths::join(Paths::join(Paths::join(Paths::supportDirectory(), QStringLiteral("journaux")),
                                   QStringLiteral("autorites")),
                       key + QStringLiteral(".crt"));
}

QString kept(const QString& connectionString) {
    const QString path = filePath(connectionString);
    return QFileInfo::exists(path) ? path : QString();
}

QByteArray certificatesIn(const QByteArray& text) {
    static const QByteArray begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    QByteArray found;
    for (qsizetype at = text.indexOf(begin); at >= 0; at = text.indexOf(begin, at)) {
        const qsizetype start = at + begin.size();
        const qsizetype stop = text.indexOf(end, start);
        if (stop < 0)
            break;
        at = stop + end.size();
        const auto decoded =
            QByteArray::fromBase64Encoding(text.mid(start, stop - start).simplified().replace(' ', ""),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || !looksLikeCertificate(decoded.decoded))
            continue;
        const QByteArray base64 = decoded.decoded.toBase64();
        found += begin + '\n';
        for (qsizetype line = 0; line < base64.size(); line += 64)
            found += base64.mid(line, 64) + '\n';
        found += end + '\n';
    }
    return found;
}

void store(const QString& connectionString, const QString& source) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QCoreApplication::translate("ServerAuthority", "lecture impossible de %1 : %2")
                .arg(Paths::shown(source), file.errorString())
                .toStdString());
    const QByteArray certificates =
        file.size() > kLargestFile ? QByteArray() : certificatesIn(file.readAll());
    if (certificates.isEmpty())
        throw std::runtime_error(QCoreApplication::translate(
                                     "ServerAuthority",
                                     "%1 n’est pas un certificat au format PEM : choisissez le fichier de "
                                     "l’autorité de certification du serveur (.crt ou .pem, qui commence par "
                                     "« -----BEGIN CERTIFICATE----- »)")
                                     .arg(Paths::shown(source))
                                     .toStdString());
    const QString path = filePath(connectionString);
    const QString folder = QFileInfo(path).path();
    if (!PrivateFiles::makeFolder(folder))
        throw std::runtime_error(
            QCoreApplication::translate("ServerAuthority", "le dossier %1 n’a pas pu être créé")
                .arg(Paths::shown(folder))
                .toStdString());
    const QString failure = WholeFileWriter::writeAll(path, certificates, WholeFileWriter::Access::OwnerOnly);
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}

std::vector<std::pair<std::string, std::string>> connectionParameters(const QString& connectionString) {
    if (!overNetwork(connectionString))
        return {};
    std::vector<std::pair<std::string, std::string>> added{{"sslmode", "verify-full"}};
    if (const QString authority = kept(connectionString); !authority.isEmpty())
        added.emplace_back("sslrootcert", QFileInfo(authority).absoluteFilePath().toStdString());
    return added;
}
} // namespace ServerAuthority
