// A till's link to a server on another computer: encrypted, the server's certificate checked
// against the authority the till keeps for it (ServerAuthority), every refusal said in French with
// what to do. Needs the test cluster over TLS (BOUTIQUIER_TEST_PG_TLS) and openssl.
#include "db/DatabaseWorker.h"
#include "db/ServerAuthority.h"
#include "db/ServerConnection.h"
#include "support/Await.h"
#include "support/TempSupportDir.h"
#include "support/TestTlsServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {
// The value of `keyword` in a key=value connection string.
QString valueIn(const QString& connectionString, const QString& keyword) {
    for (const QString& part : connectionString.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (part.startsWith(keyword + QLatin1Char('=')))
            return part.mid(keyword.size() + 1);
    return {};
}

// Runs openssl in `folder`; fails the test with its output when it does not succeed.
void openssl(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    ASSERT_TRUE(process.waitForFinished(30000)) << "openssl " << arguments.join(' ').toStdString();
    ASSERT_EQ(process.exitCode(), 0) << "openssl " << arguments.join(' ').toStdString() << ": "
                                     << process.readAll().toStdString();
}

const QStringList kNewEcKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

// A certificate authority of the test's own in `folder` (ca.crt, ca.key): not the cluster's.
void makeAuthority(const QString& folder) {
    openssl(folder, QStringList{"req", "-x509"} + kNewEcKey +
                        QStringList{"-keyout", "ca.key", "-out", "ca.crt", "-days", "30", "-subj",
                                    "/CN=Another authority", "-addext", "basicConstraints=critical,CA:TRUE",
                                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

// A certificate for "localhost" that this folder's authority signed, valid only in January 2020
// (server.crt, server.key): out of date.
void makeExpiredCertificate(const QString& folder) {
    openssl(folder, QStringList{"req", "-new"} + kNewEcKey +
                        QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"});
    auto write = [&](const char* name, const QByteArray& text) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("index.txt", "");
    write("serial", "01\n");
    write("server.ext", "subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n");
    write("ca.cnf",
          "[ca]\ndefault_ca = signer\n[signer]\ndatabase = index.txt\nnew_certs_dir = .\n"
          "serial = serial\ndefault_md = sha256\npolicy = anything\n[anything]\ncommonName = supplied\n");
    openssl(folder, {"ca", "-batch", "-config", "ca.cnf", "-cert", "ca.crt", "-keyfile", "ca.key", "-in",
                     "server.csr", "-out", "server.crt", "-startdate", "20200101000000Z", "-enddate",
                     "20200102000000Z", "-extfile", "server.ext", "-notext"});
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A server on 127.0.0.1 that answers libpq's request for an encrypted link (8 bytes): 'N' (no
// encryption here), or, given a certificate, 'S' and then TLS with it.
class FakeServer final : public QTcpServer {
  public:
    explicit FakeServer(QString certificate = {}, QString key = {})
        : m_certificate(std::move(certificate)), m_key(std::move(key)) {
        EXPECT_TRUE(listen(QHostAddress::LocalHost));
    }
    QString port() const { return QString::number(serverPort()); }

  protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        const bool secure = !m_certificate.isEmpty();
        if (secure) {
            socket->setLocalCertificate(QSslCertificate(contentOf(m_certificate)));
            socket->setPrivateKey(QSslKey(contentOf(m_key), QSsl::Ec));
        }
        connect(socket, &QSslSocket::readyRead, socket, [socket, secure] {
            if (socket->isEncrypted() || socket->bytesAvailable() < 8)
                return;
            socket->read(8);
            socket->write(secure ? "S" : "N");
            socket->flush();
            if (secure)
                socket->startServerEncryption();
        });
    }

  private:
    QString m_certificate, m_key;
};

class ServerTlsTest : public TempSupportDir {
  protected:
    void SetUp() override {
        TempSupportDir::SetUp();
        if (const std::optional<TestTlsServer> found = testTlsServer())
            tls = *found;
    }
    // The refusal a connection to `connectionString` ends with (on the server worker, this thread
    // answering a fake server meanwhile), or "" when it connects; a refusal must be a set-up fault.
    std::string refusalOf(const QString& connectionString) {
        std::string said;
        try {
            auto connecting = ServerWorker::instance().run([connectionString] {
                ServerConnection connection(connectionString);
                return std::string(
                    connection.query("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").text(0, 0));
            });
            EXPECT_EQ(await(std::move(connecting)), "t");
        } catch (const ServerError& error) {
            said = error.what();
            EXPECT_TRUE(error.isSetUpFault()) << error.sqlState() << " " << said;
            EXPECT_FALSE(error.isTransient()) << said;
        }
        return said;
    }
    QString port() const { return valueIn(tls.connection, QStringLiteral("port")); }
    QString database() const {
        return QStringLiteral("dbname=%1 user=%2")
            .arg(valueIn(tls.connection, QStringLiteral("dbname")),
                 valueIn(tls.connection, QStringLiteral("user")));
    }

    TestTlsServer tls;
    QTemporaryDir folder;
};
} // namespace

TEST_F(ServerTlsTest, ATillReachesItsServerEncryptedWithTheAuthorityItKeeps) {
    if (tls.connection.isEmpty())
        return;
    // With none kept, an authority the string names itself is used (the command line has no dialog).
    EXPECT_EQ(refusalOf(tls.connection + QStringLiteral(" sslrootcert=") + tls.authority), "");
    ServerAuthority::store(tls.connection, tls.authority);
    EXPECT_EQ(refusalOf(tls.connection), "");
    // A weaker mode in the string gives way: the link is encrypted and checked all the same.
    for (const char* mode : {"disable", "allow", "prefer", "require"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(refusalOf(tls.connection + QStringLiteral(" sslmode=") + QLatin1String(mode)), "");
    }
}

TEST_F(ServerTlsTest, OnlyAServerOnTheNetworkIsAskedForItsCertificate) {
    const std::pair<const char*, bool> cases[] = {
        {"host=/tmp/boutiquier-pg dbname=boutiquier", false},
        {"host=@abstract dbname=boutiquier", false},
        {"postgresql:///boutiquier?host=/var/run/postgresql", false},
        {"host=localhost port=5433 dbname=boutiquier", true},
        {"hostaddr=192.0.2.7 dbname=boutiquier", true},
        {"postgresql://caisse@serveur.example/boutiquier", true},
        {"host='not closed", false},
    };
    for (const auto& [text, network] : cases) {
        SCOPED_TRACE(text);
        const QString connection = QString::fromLatin1(text);
        EXPECT_EQ(ServerAuthority::overNetwork(connection), network);
        const auto added = ServerAuthority::connectionParameters(connection);
        ASSERT_EQ(added.size(), network ? 1u : 0u);
        if (network) {
            EXPECT_EQ(added.front(), std::make_pair(std::string("sslmode"), std::string("verify-full")));
        }
    }
}

TEST_F(ServerTlsTest, EachRefusedLinkSaysWhatToDo) {
    if (tls.connection.isEmpty())
        return;
    makeAuthority(folder.path());
    const QString other = folder.filePath(QStringLiteral("ca.crt"));
    makeExpiredCertificate(folder.path());
    FakeServer plain;
    FakeServer expired(folder.filePath(QStringLiteral("server.crt")),
                       folder.filePath(QStringLiteral("server.key")));
    const QString byAddress = QStringLiteral("host=127.0.0.1 port=%1 ").arg(port()) + database();
    const QString plainServer = QStringLiteral("host=127.0.0.1 port=%1 ").arg(plain.port()) + database();
    const QString expiredServer = QStringLiteral("host=localhost port=%1 ").arg(expired.port()) + database();
    struct Case {
        const char* name;
        QString connection;
        QString authority; // kept for that server before connecting; none when empty
        const char* said;
    };
    const Case cases[] = {
        {"no authority kept", tls.connection, {}, "aucune autorité de certification n’est gardée"},
        {"another authority", tls.connection, other, "n’est pas signé par l’autorité de certification"},
        {"a name the certificate is not for", byAddress, tls.authority,
         "est fait pour le nom « localhost », pas pour « 127.0.0.1 » : dans « Avancé », écrivez "
         "host=localhost"},
        {"a server without encryption", plainServer, {}, "il doit être configuré avec ssl = on"},
        {"an expired certificate", expiredServer, other, "ou il a expiré"},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.name);
        restart(); // nothing kept
        if (!refused.authority.isEmpty())
            ServerAuthority::store(refused.connection, refused.authority);
        const std::string said = refusalOf(refused.connection);
        EXPECT_NE(said.find("connexion au serveur impossible : "), std::string::npos) << said;
        EXPECT_NE(said.find(refused.said), std::string::npos) << said;
    }
}

TEST(ServerTlsFailureTest, LibpqsWordsForARefusedLinkAreSetUpFaults) {
    // As libpq 15 says them, and as later versions tell an out-of-date certificate apart.
    const std::pair<const char*, const char*> cases[] = {
        {"connection to server at \"serveur\" (192.0.2.7), port 5432 failed: server does not support SSL, "
         "but "
         "SSL was required",
         "ssl = on"},
        {"connection to server at \"serveur\" (192.0.2.7), port 5432 failed: SSL error: certificate verify "
         "failed",
         "choisissez l’autorité de certification du serveur dans « Avancé »"},
        {"connection to server at \"192.0.2.7\", port 5432 failed: server certificate for \"serveur\" does "
         "not "
         "match host name \"192.0.2.7\"",
         "fait pour le nom « serveur », pas pour « 192.0.2.7 »"},
        {"connection to server at \"serveur\" (192.0.2.7), port 5432 failed: SSL error: certificate verify "
         "failed: certificate has expired",
         "le certificat du serveur a expiré : son administrateur doit le renouveler"},
        {"connection to server at \"serveur\" (192.0.2.7), port 5432 failed: root certificate file "
         "\"/home/caisse/.postgresql/root.crt\" does not exist Either provide the file or change sslmode to "
         "disable server certificate verification.",
         "aucune autorité de certification n’est gardée pour ce serveur"},
    };
    for (const auto& [message, said] : cases) {
        SCOPED_TRACE(message);
        const ConnectionFailure failure = connectionFailure(message);
        EXPECT_TRUE(failure.text.contains(QString::fromUtf8(said))) << failure.text.toStdString();
        const ServerError error(failure.text.toStdString(), failure.sqlState);
        EXPECT_TRUE(error.isSetUpFault());
        EXPECT_FALSE(error.isTransient());
    }
}

TEST_F(ServerTlsTest, AnAuthorityIsKeptForItsOwnerAloneAndOnlyACertificateIsTaken) {
    makeAuthority(folder.path());
    const QString server = QStringLiteral("host=serveur.example port=5433 dbname=boutiquier");
    const QByteArray authority = contentOf(folder.filePath(QStringLiteral("ca.crt")));
    // The key beside it in one file is left out.
    const QString both = folder.filePath(QStringLiteral("both.pem"));
    {
        QFile file(both);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contentOf(folder.filePath(QStringLiteral("ca.key"))) + authority);
    }
    ServerAuthority::store(server, both);
    const QString kept = ServerAuthority::kept(server);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept, ServerAuthority::filePath(server));
    EXPECT_TRUE(kept.startsWith(supportDir() + QStringLiteral("/journaux/autorites/"))) << kept.toStdString();
    EXPECT_EQ(contentOf(kept), authority);
    // Its owner's, nobody else's (the bits of owner, group and others).
    const QFileDevice::Permissions modes(0x7077);
    EXPECT_EQ(QFileInfo(kept).permissions() & modes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QFileInfo(QFileInfo(kept).path()).permissions() & modes,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Another port is another server; the same server in another form is the same.
    EXPECT_TRUE(
        ServerAuthority::kept(QStringLiteral("host=serveur.example port=5432 dbname=boutiquier")).isEmpty());
    EXPECT_EQ(ServerAuthority::kept(QStringLiteral("postgresql://caisse@serveur.example:5433/autre")), kept);
    const auto added = ServerAuthority::connectionParameters(server);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added.back(), std::make_pair(std::string("sslrootcert"), kept.toStdString()));

    // What is no certificate is refused, the authority kept before left as it was.
    QByteArray broken = authority;
    broken.replace(40, 8, "!!!!!!!!");
    const std::pair<const char*, QByteArray> refused[] = {
        {"a text", "bonjour\n"},
        {"a key alone", contentOf(folder.filePath(QStringLiteral("ca.key")))},
        {"a certificate cut short", authority.left(authority.size() / 2) + "\n-----END CERTIFICATE-----\n"},
        {"a certificate that does not read", broken},
    };
    for (const auto& [name, content] : refused) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(QStringLiteral("refused.crt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        try {
            ServerAuthority::store(server, path);
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("n’est pas un certificat au format PEM"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_EQ(contentOf(kept), authority);
    }
}
