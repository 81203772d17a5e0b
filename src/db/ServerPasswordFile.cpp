/*
 * Turns a libpq connection string and a password into a line of the password file, and puts that
 * line into the file. A connection string is first split by partsOf, whose exception either
 * reaches the caller or becomes an error text or false. In store, the new line is built before the
 * file is read, so an unreadable string leaves the file untouched. Nothing is cached: the path and
 * the file's content are read afresh at each store.
 */
#include "db/ServerPasswordFile.h"

#include "core/WholeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <libpq-fe.h>

#include <map>
#include <stdexcept>

namespace {
// Backslashes go first: done second, they would double the ones just put before colons. For
// example, a:b\c becomes a\:b\\c.
QString escaped(QString part) {
    return part.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char(':'), QStringLiteral("\\:"));
}

// The parts a connection string gives (libpq reads it), by keyword.
std::map<std::string, QString> partsOf(const QString& connectionString) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.toUtf8().constData(), &error);
    if (!options) {
        // The message is copied before PQfreemem releases it, and may be null when libpq ran out
        // of memory.
        const std::string detail = error ? error : "";
        PQfreemem(error);
        throw std::runtime_error(
            QCoreApplication::translate("ServerPasswordFile", "chaîne de connexion illisible : %1")
                .arg(QString::fromStdString(detail).simplified())
                .toStdString());
    }
    std::map<std::string, QString> parts;
    // The array ends at a null keyword. Empty values are dropped, so "host=" counts the same as no
    // host at all.
    for (PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val && *option->val)
            parts[option->keyword] = QString::fromUtf8(option->val);
    PQconninfoFree(options);
    return parts;
}

// The first four parts of a line (host:port:database:user:), as written.
QString keyOf(const QString& line) {
    // A backslash skips the character after it, so an escaped colon does not count:
    // h\:1:5432:db:u:pw gives h\:1:5432:db:u: as its key. With fewer than four separators the key
    // is empty.
    int separators = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\\')) {
            ++i;
        } else if (line[i] == QLatin1Char(':') && ++separators == 4) {
            return line.left(i + 1);
        }
    }
    return {};
}
} // namespace

namespace ServerPasswordFile {
QString path() {
    const QString chosen = qEnvironmentVariable("PGPASSFILE");
    if (!chosen.isEmpty())
        return QDir::fromNativeSeparators(chosen);
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")) +
           QStringLiteral("/postgresql/pgpass.conf");
#else
    return QDir::homePath() + QStringLiteral("/.pgpass");
#endif
}

QString whyUnreadable(const QString& connectionString) {
    try {
        partsOf(connectionString);
        return {};
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
}

QString entryFor(const QString& connectionString, const QString& password) {
    std::map<std::string, QString> parts = partsOf(connectionString);
    // The '*' stands unescaped as the wildcard, while a value from the string goes through
    // escaped.
    auto part = [&](const char* keyword) {
        const auto found = parts.find(keyword);
        return found == parts.end() ? QStringLiteral("*") : escaped(found->second);
    };
    // libpq looks a server up by its host (a socket's folder included), else its address; with
    // neither (its default socket) as "localhost".
    QString host = parts.count("host")       ? parts["host"]
                   : parts.count("hostaddr") ? parts["hostaddr"]
                                             : QString();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    // Unlike the database and user, a missing port becomes 5432 rather than '*': "dbname=shop
    // user=ann" gives localhost:5432:shop:ann: and then the password.
    return escaped(host) + QLatin1Char(':') + (parts.count("port") ? part("port") : QStringLiteral("5432")) +
           QLatin1Char(':') + part("dbname") + QLatin1Char(':') + part("user") + QLatin1Char(':') +
           escaped(password);
}

void store(const QString& connectionString, const QString& password) {
    // An entry is one line, so a line break would cut the password short and leave its rest as
    // another line.
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r')))
        throw std::runtime_error(
            QCoreApplication::translate("ServerPasswordFile",
                                        "le mot de passe ne peut pas contenir de retour à la ligne")
                .toStdString());
    const QString entry = entryFor(connectionString, password);
    const QString file = path();
    QStringList lines;
    if (QFileInfo::exists(file)) {
        QFile current(file);
        if (!current.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QCoreApplication::translate("ServerPasswordFile", "lecture impossible de %1 : %2")
                    .arg(file, current.errorString())
                    .toStdString());
        lines = QString::fromUtf8(current.readAll()).split(QLatin1Char('\n'));
        // The final newline yields an empty last element; kept, it would add a blank line at each
        // save.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    const QString key = keyOf(entry);
    // Keys are compared as written, so a line with '*' for the database stays when the entry names
    // one. The entry's key is never empty, so lines without four separators stay too.
    lines.removeIf([&](const QString& line) { return keyOf(line) == key; });
    // First: libpq takes the first line that matches, and a wider one (with '*') may follow.
    lines.prepend(entry);
    WholeFileWriter saved(file);
    // Access is restricted before any password is written, and commit is reached only if every
    // earlier step succeeded.
    if (!saved.open() || !saved.restrictToOwner() ||
        !saved.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) || !saved.commit())
        throw std::runtime_error(saved.error().toStdString());
}

bool holdsPassword(const QString& connectionString) {
    try {
        // An empty "password=" counts as none, since partsOf drops it.
        return partsOf(connectionString).count("password") > 0;
    } catch (const std::runtime_error&) {
        return false; // not a connection string: the connection says why
    }
}

bool samePlace(const QString& first, const QString& second) {
    try {
        std::map<std::string, QString> a = partsOf(first), b = partsOf(second);
        // The maps ignore the order of keywords, but a port left out differs from an explicit
        // port=5432.
        a.erase("password");
        b.erase("password");
        return a == b;
    } catch (const std::runtime_error&) {
        return false;
    }
}
} // namespace ServerPasswordFile
