#include "db/ServerConnection.h"
#include "db/ShopHistory.h"

#include <QCoreApplication>

#include "core/LogLine.h"
#include "db/ServerAuthority.h"
#include "db/ServerPasswordFile.h"

#include <libpq-fe.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace {
// libpq's message on one line: its line breaks and indents made single spaces (it is shown in a
// window), a line it repeats (one per attempt) given once.
std::string trimmed(const char* message) {
    std::string text, line;
    std::vector<std::string> seen;
    // Ends the current line: trailing spaces go, and an empty or already seen line adds nothing.
    // "refused\n\tIs it running?\nrefused\n" thus becomes "refused Is it running?".
    auto endLine = [&] {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty() && std::find(seen.begin(), seen.end(), line) == seen.end()) {
            text += (text.empty() ? "" : " ") + line;
            seen.push_back(line);
        }
        line.clear();
    };
    // A null message is read as an empty one. Blanks at the start of a line are dropped because
    // nothing precedes them there.
    for (const char* c = message ? message : ""; *c; ++c) {
        if (*c == '\n') {
            endLine();
        } else if (*c == '\t' || *c == ' ' || *c == '\r') {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += *c;
        }
    }
    // The last line may have no line break to end it.
    endLine();
    return text;
}

// A value as the server reads it in text form: whole numbers and the shortest decimal that gives
// the same double back.
std::string serverText(const SqlValue& value) {
    // The caller must have dealt with null before: a monostate would reach std::get<QString>
    // below, which throws std::bad_variant_access.
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return std::to_string(*whole);
    if (const auto* real = std::get_if<double>(&value)) {
        char buffer[64];
        // to_chars ignores the locale, so 0.1 is written "0.1" even where the decimal sign is a
        // comma. The shortest form of a double fits well within 64 characters.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *real).ptr;
        return std::string(buffer, end);
    }
    return std::get<QString>(value).toStdString();
}
} // namespace

ServerResult::~ServerResult() {
    if (m_result)
        PQclear(m_result);
}

int ServerResult::rows() const {
    return PQntuples(m_result);
}

// Gives -1 for a name the result does not have. libpq folds the name to lower case unless it is
// written in double quotes.
int ServerResult::column(const char* name) const {
    return PQfnumber(m_result, name);
}

bool ServerResult::isNull(int row, int column) const {
    return PQgetisnull(m_result, row, column) != 0;
}

// A null cell comes out as an empty string, because libpq gives an empty value for it; isNull
// tells the two apart.
std::vector<QString> ServerResult::texts(int column) const {
    std::vector<QString> found;
    found.reserve(static_cast<std::size_t>(rows()));
    for (int row = 0; row < rows(); ++row) {
        const std::string_view value = text(row, column);
        found.push_back(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    }
    return found;
}

// The view points into the result's own memory, so it must not outlive this ServerResult. Taking
// the length from libpq avoids searching for the final zero.
std::string_view ServerResult::text(int row, int column) const {
    return std::string_view(PQgetvalue(m_result, row, column),
                            static_cast<size_t>(PQgetlength(m_result, row, column)));
}

std::int64_t ServerResult::integer(int row, int column) const {
    const std::string_view value = text(row, column);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole text has to be a number: "12" passes, while "12a" stops at the letter and throws.
    // A null cell reads as empty text and throws too, so a nullable column needs isNull first.
    if (error != std::errc() || end != value.data() + value.size())
        throw ServerError(
            QCoreApplication::translate("ServerConnection",
                                        "réponse du serveur illisible : « %1 » n’est pas un nombre entier")
                .arg(QString::fromUtf8(value))
                .toStdString());
    return number;
}

double ServerResult::real(int row, int column) const {
    const std::string_view value = text(row, column);
    double number = 0;
    // from_chars expects a point as decimal sign whatever the locale, which is how the server
    // writes its numbers. As in integer, text left over is an error.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size())
        throw ServerError(QCoreApplication::translate(
                              "ServerConnection", "réponse du serveur illisible : « %1 » n’est pas un nombre")
                              .arg(QString::fromUtf8(value))
                              .toStdString());
    return number;
}

std::int64_t ServerResult::changedRows() const {
    const char* count = PQcmdTuples(m_result);
    // libpq gives an empty string for a command that counts no rows, such as CREATE TABLE, and
    // that becomes 0. For a SELECT the count is that of the rows returned.
    return count && *count ? std::strtoll(count, nullptr, 10) : 0;
}

QString serverArrayElement(QString text) {
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString serverTextArray(const std::vector<QString>& texts) {
    QString array = QStringLiteral("{");
    for (const QString& text : texts)
        array += (array.size() > 1 ? QStringLiteral(",") : QString()) + serverArrayElement(text);
    return array + QLatin1Char('}');
}

QString ServerConnection::account() const {
    return m_connection ? QString::fromUtf8(PQuser(m_connection)) : QString();
}

void refusePasswordIn(const QString& connectionString) {
    // A password kept in the record would be in the preferences in clear: never used.
    if (ServerPasswordFile::holdsPassword(connectionString))
        throw ServerError(QCoreApplication::translate(
                              "ServerConnection",
                              "la chaîne de connexion de cette boutique contient un mot de passe : il ne "
                              "doit pas être gardé dans les préférences. Dans « Modifier », « Avancé », "
                              "retirez-le de la chaîne de connexion et tapez-le dans « Mot de passe »")
                              .toStdString(),
                          "28000");
}

ServerConnection::ServerConnection(const QString& connectionString, const QString& password) {
    refusePasswordIn(connectionString);
    const std::string text = connectionString.toStdString();
    const std::string secret = password.toStdString();
    // A server that does not answer is given up after 10 seconds, never waited for forever.
    // A link that goes quiet is found by TCP keepalives (a probe after 5 s of silence, given up
    // after three unanswered) and by bytes sent but never acknowledged (15 s); neither applies to
    // a local socket, which the read limit covers.
    // A server that does not answer is given up after 10 seconds (sooner with a shorter read limit).
    const std::string connectLimit = std::to_string(std::clamp((readLimitMs() + 999) / 1000, 2, 10));
    m_till = ShopHistory::writer().till;
    const std::string application = (QString::fromLatin1(kApplicationPrefix) + m_till).toStdString();
    std::vector<std::pair<std::string, std::string>> parameters{{"dbname", text},
                                                                {"connect_timeout", connectLimit},
                                                                {"application_name", application},
                                                                {"client_encoding", "UTF8"},
                                                                {"keepalives", "1"},
                                                                {"keepalives_idle", "5"},
                                                                {"keepalives_interval", "3"},
                                                                {"keepalives_count", "3"},
                                                                {"tcp_user_timeout", "15000"}};
    // Between computers, an encrypted link to the server its kept authority vouches for; later
    // parameters override the string's own.
    for (auto& added : ServerAuthority::connectionParameters(connectionString))
        parameters.push_back(std::move(added));
    if (!secret.empty()) // else from libpq's password file, if the server asks
        parameters.emplace_back("password", secret);
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : parameters) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_connection = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK) {
        // A constructor that throws runs no destructor: the failed connection is freed here.
        const std::string detail =
            trimmed(m_connection ? PQerrorMessage(m_connection) : "mémoire insuffisante");
        PQfinish(m_connection);
        m_connection = nullptr;
        logLine(QStringLiteral("🔌 Connexion au serveur impossible (libpq) : ") +
                QString::fromStdString(detail));
        const ConnectionFailure failure = connectionFailure(detail);
        throw ServerError(
            QCoreApplication::translate("ServerConnection", "connexion au serveur impossible : %1")
                .arg(failure.text)
                .toStdString(),
            failure.sqlState);
    }
    // A transaction of this program never waits on its user between two statements: one left idle
    // longer than half the read limit belongs to a link gone quiet, and the server ends it rather
    // than keep its locks (the shop's id counter) from the other tills until its keepalives give up.
    try {
        execute("SET idle_in_transaction_session_timeout = " +
                std::to_string(std::max(1000, readLimitMs() / 2)));
    } catch (...) {
        PQfinish(m_connection);
        m_connection = nullptr;
        throw;
    }
}

ServerConnection::~ServerConnection() {
    if (m_connection)
        PQfinish(m_connection);
}

namespace {
// One limit for the whole process, atomic so that it can be changed while a connection on another
// thread is reading it.
std::atomic<int> g_readLimitMs{ServerConnection::kReadLimitMs};

// Whether `socket` has something to read (or was closed), waiting at most `timeoutMs`; -1 on error.
int waitReadable(int socket, int timeoutMs) {
#ifdef _WIN32
    WSAPOLLFD watched{static_cast<SOCKET>(socket), POLLRDNORM, 0};
    return WSAPoll(&watched, 1, timeoutMs);
#else
    pollfd watched{socket, POLLIN, 0};
    int ready;
    // A signal can end poll early without anything being wrong with the socket, so the wait is
    // begun again rather than reported as an error.
    do
        ready = ::poll(&watched, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready;
#endif
}
} // namespace

int ServerConnection::readLimitMs() {
    return g_readLimitMs.load();
}

void ServerConnection::setReadLimitMs(int milliseconds) {
    g_readLimitMs = milliseconds;
}

// Finds a link that died while idle before a statement is sent on it. The look at the socket uses
// a zero timeout, so this does not wait, and it is left out during a transaction or while an
// answer is due.
bool ServerConnection::isUsable() {
    if (!m_connection || m_broken || PQstatus(m_connection) != CONNECTION_OK)
        return false;
    // Idle, the server has nothing to say; anything to read is a goodbye (a restart, a kill) or
    // the end of the link.
    if (PQtransactionStatus(m_connection) == PQTRANS_IDLE && !PQisBusy(m_connection) &&
        waitReadable(PQsocket(m_connection), 0) > 0) {
        // Reading is what reveals the end of the link: a closed socket also counts as readable,
        // and PQconsumeInput then fails. A plain notice is taken in and leaves the connection
        // usable.
        if (!PQconsumeInput(m_connection) || PQstatus(m_connection) != CONNECTION_OK)
            m_broken = true;
        // A notification for this connection is kept by libpq for whoever asks.
    }
    return !m_broken && PQstatus(m_connection) == CONNECTION_OK;
}

// On return PQgetResult can be called without blocking. The limit bounds silence, not total time:
// it starts again whenever bytes arrive, so a long answer that keeps coming is not cut off.
void ServerConnection::waitWhileBusy() {
    while (PQisBusy(m_connection)) {
        const int ready = waitReadable(PQsocket(m_connection), readLimitMs());
        if (ready == 0) {
            // Nothing for too long: the link is given up; a later statement uses a new one.
            m_broken = true;
            m_silent = true; // no cancel request: it would wait on the same quiet link
            throw ServerSilentError(
                QCoreApplication::translate(
                    "ServerConnection",
                    "le serveur ne répond pas depuis %1 secondes : la liaison est peut-être coupée")
                    .arg(QString::fromStdString(std::to_string(readLimitMs() / 1000)))
                    .toStdString());
        }
        // fail throws, so the loop cannot keep turning on a dead socket.
        if (ready < 0 || !PQconsumeInput(m_connection))
            fail(QCoreApplication::translate("ServerConnection", "le serveur ne répond plus").toStdString());
    }
}

// Reads until PQgetResult gives null, because libpq accepts no new statement before that. The
// caller owns the result returned, which is null when none came.
pg_result* ServerConnection::awaitResult() {
    pg_result* last = nullptr;
    for (;;) {
        try {
            waitWhileBusy();
        } catch (...) {
            // Nothing else owns the result kept so far; PQclear accepts null when there is none.
            PQclear(last);
            throw;
        }
        pg_result* next = PQgetResult(m_connection);
        if (!next)
            return last;
        // The last result is the statement's; an error stays the one kept.
        if (last && PQresultStatus(last) == PGRES_FATAL_ERROR) {
            PQclear(next);
            continue;
        }
        PQclear(last);
        last = next;
    }
}

// Run before sending: a link given up in mid-answer may still owe that answer, which would be
// mistaken for the new statement's.
void ServerConnection::ensureUsable() const {
    if (m_broken)
        throw ServerError(
            QCoreApplication::translate("ServerConnection", "la liaison avec le serveur est perdue")
                .toStdString());
}

// The result is taken by value, so a throw from here frees it, and a good one is handed back to
// the caller.
ServerResult ServerConnection::checked(ServerResult result) const {
    const std::string lost =
        QCoreApplication::translate("ServerConnection", "le serveur ne répond plus").toStdString();
    if (!result.m_result)
        fail(lost);
    const ExecStatusType status = PQresultStatus(result.m_result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // When the link went down with the statement, the loss is reported rather than the
        // server's parting message.
        if (PQstatus(m_connection) != CONNECTION_OK)
            fail(lost);
        auto field = [&](int code) {
            // libpq gives null for a field the error lacks, such as the constraint name of a
            // syntax error; it becomes an empty string.
            const char* value = PQresultErrorField(result.m_result, code);
            return std::string(value ? value : "");
        };
        const std::string original = trimmed(PQresultErrorMessage(result.m_result));
        const std::string state = field(PG_DIAG_SQLSTATE), constraint = field(PG_DIAG_CONSTRAINT_NAME);
        logLine(QStringLiteral("🛑 Refus du serveur (%1) : %2")
                    .arg(QString::fromStdString(state), QString::fromStdString(original)));
        throw ServerError(serverRefusalText(state, constraint, field(PG_DIAG_MESSAGE_PRIMARY)).toStdString(),
                          state, constraint);
    }
    return result;
}

// Throws on every path; callers count on this and have no return after it. The error is built from
// the context alone, without an SQLSTATE.
void ServerConnection::fail(const std::string& context) const {
    // libpq's own words (English) go to the log; the user reads the context.
    const std::string detail = trimmed(m_connection ? PQerrorMessage(m_connection) : "mémoire insuffisante");
    if (!detail.empty())
        logLine(QStringLiteral("🔌 %1 (libpq) : %2")
                    .arg(QString::fromStdString(context), QString::fromStdString(detail)));
    throw ServerError(context);
}

// Faults that trying again will not cure: the account, the database name, the connection string or
// the rights. "3D000" matches by its class "3D"; an empty state matches nothing.
bool ServerError::isSetUpFault() const {
    const std::string klass = m_sqlState.substr(0, 2);
    return klass == "28" || klass == "3D" || m_sqlState == "22023" || m_sqlState == "42501";
}

// Failures that may pass if the work is tried again, such as a serialisation conflict, a deadlock,
// a held lock or a server restarting. The "08001" that connectionFailure gives an unreachable
// server counts through its prefix.
bool ServerError::isTransient() const {
    const std::string& state = m_sqlState;
    return state.rfind("08", 0) == 0 || state == "40001" || state == "40P01" || state == "55P03" ||
           state == "57014" || state == "57P01" || state == "57P02" || state == "57P03" || state == "53300";
}

// Exact codes are tested before their class, and the first match wins: 23505 gets its own text
// while 23503 falls to class 23, and 57014 is told apart from the other codes of class 57.
QString serverRefusalText(const std::string& sqlState, const std::string& constraint,
                          const std::string& message) {
    const std::string klass = sqlState.substr(0, 2);
    if (sqlState == "23505")
        return QCoreApplication::translate(
                   "ServerConnection",
                   "le serveur tient déjà une ligne avec cet identifiant ou cette clé (%1)")
            .arg(QString::fromStdString(constraint));
    if (klass == "23")
        return QCoreApplication::translate("ServerConnection",
                                           "le serveur refuse cette ligne : elle enfreint sa règle « %1 »")
            .arg(QString::fromStdString(constraint));
    if (sqlState == "40001")
        return QCoreApplication::translate(
            "ServerConnection",
            "le serveur a refusé l’écriture : une autre écriture la croisait (elle sera tentée à nouveau)");
    if (sqlState == "40P01")
        return QCoreApplication::translate(
            "ServerConnection",
            "le serveur a refusé l’écriture : elle attendait une autre écriture qui l’attendait");
    if (sqlState == "55P03")
        return QCoreApplication::translate("ServerConnection",
                                           "une ligne est retenue par un autre poste sur le serveur");
    if (sqlState == "57014")
        return QCoreApplication::translate("ServerConnection", "le serveur a interrompu la demande");
    if (klass == "57")
        return QCoreApplication::translate("ServerConnection", "le serveur démarre ou s’arrête");
    if (klass == "53")
        return QCoreApplication::translate("ServerConnection", "le serveur manque de place ou de mémoire");
    if (klass == "08")
        return QCoreApplication::translate("ServerConnection", "la liaison avec le serveur est perdue");
    if (sqlState == "42501")
        return QCoreApplication::translate("ServerConnection",
                                           "ce compte n’a pas les droits nécessaires sur le serveur");
    if (sqlState == "42P01" || sqlState == "42703" || sqlState == "42883")
        return QCoreApplication::translate("ServerConnection",
                                           "les tables de Boutiquier sont incomplètes sur ce serveur");
    if (sqlState == "P0001" && !message.empty())
        // A refusal a trigger of the server wrote on purpose: its own words.
        return QCoreApplication::translate("ServerConnection", "le serveur refuse : %1")
            .arg(QString::fromStdString(message));
    // An error that carries no code is shown with "?" in its place.
    return QCoreApplication::translate("ServerConnection", "le serveur a refusé l’opération (code %1)")
        .arg(QString::fromStdString(sqlState.empty() ? std::string("?") : sqlState));
}

namespace {
// The text between the double quotes that follow `after` in `message`, or empty.
QString quotedAfter(const std::string& message, const char* after) {
    const std::size_t at = message.find(after);
    if (at == std::string::npos)
        return {};
    const std::size_t open = message.find('"', at + std::strlen(after));
    const std::size_t close = open == std::string::npos ? open : message.find('"', open + 1);
    if (close == std::string::npos)
        return {};
    return QString::fromStdString(message.substr(open + 1, close - open - 1));
}

// What to do about an encrypted link libpq refused, from its `message`; nothing for another fault.
std::optional<QString> linkRefusal(const std::string& message) {
    auto says = [&](const char* words) { return message.find(words) != std::string::npos; };
    const QString chooseAuthority = QCoreApplication::translate(
        "ServerConnection", "choisissez l’autorité de certification du serveur dans « Avancé » (« Modifier » "
                            "la boutique) : le fichier .crt que son administrateur vous donne");
    if (says("server does not support SSL"))
        return QCoreApplication::translate(
            "ServerConnection", "le serveur ne propose pas de liaison chiffrée : il doit être configuré avec "
                                "ssl = on (son administrateur le fait) ; Boutiquier ne parle pas en clair à "
                                "un serveur d’une autre machine");
    if (says("root certificate file") && says("does not exist"))
        return QCoreApplication::translate(
                   "ServerConnection", "aucune autorité de certification n’est gardée pour ce serveur : %1")
            .arg(chooseAuthority);
    if (says("could not read root certificate file") || says("could not load root certificate"))
        return QCoreApplication::translate(
                   "ServerConnection",
                   "l’autorité de certification gardée pour ce serveur ne se lit pas : %1")
            .arg(chooseAuthority);
    if (says("certificate has expired"))
        return QCoreApplication::translate(
            "ServerConnection", "le certificat du serveur a expiré : son administrateur doit le renouveler");
    if (says("certificate is not yet valid"))
        return QCoreApplication::translate(
            "ServerConnection", "le certificat du serveur n’est pas encore valable : l’horloge de ce "
                                "poste ou du serveur est peut-être fausse");
    if (says("does not match host name")) {
        const QString made = quotedAfter(message, "server certificate for"),
                      used = quotedAfter(message, "does not match host name");
        if (!made.isEmpty() && !used.isEmpty())
            return QCoreApplication::translate(
                       "ServerConnection", "le certificat du serveur est fait pour le nom « %1 », pas pour "
                                           "« %2 » : dans « Avancé », écrivez host=%1 dans la chaîne de "
                                           "connexion")
                .arg(made, used);
        return QCoreApplication::translate(
            "ServerConnection", "le certificat du serveur n’est pas fait pour le nom que donne la "
                                "chaîne de connexion : dans « Avancé », donnez au serveur (host=…) "
                                "le nom que porte son certificat");
    }
    if (says("host name must be specified for a verified SSL connection"))
        return QCoreApplication::translate(
            "ServerConnection", "la chaîne de connexion ne nomme pas le serveur : dans « Avancé », "
                                "donnez-lui (host=…) le nom que porte son certificat");
    if (says("certificate verify failed"))
        // libpq says no more: an authority that did not sign it, or a certificate out of date.
        return QCoreApplication::translate("ServerConnection",
                                           "le certificat du serveur n’est pas signé par l’autorité de "
                                           "certification gardée pour lui, ou il a expiré : %1 ; si c’est "
                                           "déjà la bonne, le certificat du serveur a expiré : son "
                                           "administrateur doit le renouveler")
            .arg(chooseAuthority);
    return std::nullopt;
}
} // namespace

ConnectionFailure connectionFailure(const std::string& message) {
    auto says = [&](const char* words) { return message.find(words) != std::string::npos; };
    // The encrypted link, checked (see ServerAuthority): nothing cures it but a change of the
    // till's or the server's set-up, as an account refused.
    if (const std::optional<QString> refusal = linkRefusal(message))
        return {*refusal, "28000"};
    if (says("password authentication failed") || says("no password supplied") ||
        says("authentication failed"))
        return {
            QCoreApplication::translate("ServerConnection", "le serveur refuse ce compte ou ce mot de passe"),
            "28000"};
    if (says("starting up") || says("shutting down") || says("in recovery mode") ||
        says("not yet accepting connections"))
        return {QCoreApplication::translate("ServerConnection", "le serveur démarre ou s’arrête"), "08001"};
    if (says("too many") || says("remaining connection slots"))
        return {QCoreApplication::translate(
                    "ServerConnection", "le serveur n’accepte plus de connexions (trop de postes connectés)"),
                "53300"};
    if (says("does not exist"))
        return {QCoreApplication::translate("ServerConnection",
                                            "la base de données ou le compte n’existe pas sur ce serveur"),
                "3D000"};
    if (says("timeout expired"))
        return {QCoreApplication::translate("ServerConnection", "le serveur n’a pas répondu à temps"),
                "08001"};
    if (says("could not translate host name") || says("Name or service not known"))
        return {QCoreApplication::translate("ServerConnection", "l’adresse du serveur est inconnue"),
                "08001"};
    if (says("SSL"))
        return {
            QCoreApplication::translate("ServerConnection", "la liaison chiffrée avec le serveur a échoué"),
            "08001"};
    if (says("invalid connection option") || says("missing \"=\"") || says("invalid URI") ||
        says("invalid integer value") || says("unterminated quoted string"))
        return {QCoreApplication::translate("ServerConnection", "la chaîne de connexion est illisible"),
                "22023"};
    if (says("Connection refused") || says("No such file or directory") || says("could not connect") ||
        says("connection to server") || says("server closed the connection"))
        return {QCoreApplication::translate("ServerConnection", "le serveur ne répond pas à cette adresse"),
                "08001"};
    return {QCoreApplication::translate("ServerConnection", "le serveur a refusé la connexion"), "08001"};
}

ServerResult ServerConnection::query(const std::string& sql, const std::vector<SqlValue>& values) {
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
    // The pointers lead into these strings. Without the reserve, a growing vector would move them
    // and leave the earlier pointers dangling, short strings above all, since their characters lie
    // inside the object.
    texts.reserve(values.size());
    for (const SqlValue& value : values) {
        if (std::holds_alternative<std::monostate>(value)) {
            texts.emplace_back();
            // A null pointer is how libpq is told of SQL NULL; a pointer to empty text would send
            // an empty string instead.
            pointers.push_back(nullptr);
        } else {
            texts.push_back(serverText(value));
            pointers.push_back(texts.back().c_str());
        }
    }
    ensureUsable();
    // No parameter types are given, so the server infers them from the statement, and the final 0
    // asks for the answer as text, which integer and real parse. This call takes a single command,
    // not several joined by semicolons.
    if (!PQsendQueryParams(m_connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                           pointers.data(), nullptr, nullptr, 0))
        fail(QCoreApplication::translate("ServerConnection", "le serveur ne répond plus").toStdString());
    return checked(ServerResult(awaitResult()));
}

void ServerConnection::rollBack() noexcept {
    // An application name set in the transaction goes with it: set again at the next write.
    m_till.clear();
    if (!isUsable())
        return;
    try {
        execute("ROLLBACK");
    } catch (...) {
        // The link went meanwhile: the server rolls the transaction back itself.
    }
}

namespace {
// `text` in COPY's text form: the backslash, the tab and the line ends escaped.
void appendCopyText(std::string& out, const std::string& text) {
    // In this format a tab parts two columns, a line break ends the row and a backslash starts an
    // escape. Doubling the backslash also keeps a text that reads \N apart from the mark for null.
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}
} // namespace

// The statement must be a COPY from STDIN in text form. The callback is run once per row, from 0
// to rowCount - 1, and appends the row's values in the order of the statement's columns.
std::int64_t ServerConnection::copyIn(const std::string& copy, std::size_t rowCount, const CopyRow& rows) {
    ensureUsable();
    const std::string lost =
        QCoreApplication::translate("ServerConnection", "le serveur ne répond plus").toStdString();
    if (!PQsendQuery(m_connection, copy.c_str()))
        fail(lost);
    // The server's answer to COPY: ready for the rows, or its refusal (the link then back to
    // statements before it is reported).
    waitWhileBusy();
    if (ServerResult ready(PQgetResult(m_connection));
        !ready.m_result || PQresultStatus(ready.m_result) != PGRES_COPY_IN) {
        // Drains what follows the refusal, so that the connection can take statements again before
        // checked throws.
        ServerResult rest(awaitResult());
        checked(std::move(ready));
        fail(lost); // an answer that is neither
    }
    std::string buffer;
    std::vector<SqlValue> values;
    auto send = [&] {
        if (PQputCopyData(m_connection, buffer.data(), static_cast<int>(buffer.size())) != 1)
            fail(lost);
        buffer.clear();
    };
    for (std::size_t row = 0; row < rowCount; ++row) {
        values.clear();
        // The vector was emptied just before and keeps its capacity, so the callback only appends.
        rows(row, values);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                buffer += '\t';
            // Null has its own mark, written without escaping: the values 1, null and "a" give 1,
            // a tab, \N, a tab, a and a line break.
            if (std::holds_alternative<std::monostate>(values[i]))
                buffer += "\\N";
            else
                appendCopyText(buffer, serverText(values[i]));
        }
        buffer += '\n';
        // Rows go out in blocks of just over 256 KiB, cut between rows, so memory does not grow
        // with the number of rows.
        if (buffer.size() > std::size_t{256} * 1024)
            send();
    }
    if (!buffer.empty())
        send();
    // A null message means a normal end; a text here would make the server abandon the copy.
    if (PQputCopyEnd(m_connection, nullptr) != 1)
        fail(lost);
    // A row the server refuses, for a broken constraint for instance, shows up in this last
    // result, so success is known only here.
    return checked(ServerResult(awaitResult())).changedRows();
}

// For statements whose rows are not wanted; a refusal throws just as in query.
std::int64_t ServerConnection::execute(const std::string& sql, const std::vector<SqlValue>& values) {
    return query(sql, values).changedRows();
}

void ServerConnection::nameTill() {
    const QString till = ShopHistory::writer().till;
    if (till == m_till)
        return;
    execute("SELECT set_config('application_name', $1, false)",
            {QString::fromLatin1(kApplicationPrefix) + till});
    m_till = till;
}
