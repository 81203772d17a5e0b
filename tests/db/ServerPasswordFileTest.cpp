// libpq's password file as Boutiquier writes it: the line libpq looks for, the other lines kept,
// readable by its owner only. The file is the test run's own (PGPASSFILE, set by the test main).
#include "db/ServerPasswordFile.h"
#include "db/ServerConnection.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
QString fileText() {
    QFile file(ServerPasswordFile::path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

TEST(ServerPasswordFileTest, TheEntryIsTheLineLibpqLooksFor) {
    struct Case {
        const char* connection;
        const char* password;
        const char* entry;
    };
    const Case cases[] = {
        {"host=192.168.1.10 dbname=boutiquier user=caisse", "s3cret",
         "192.168.1.10:5432:boutiquier:caisse:s3cret"},
        {"host=serveur port=5433 dbname=stock user=caisse", "x", "serveur:5433:stock:caisse:x"},
        // A socket by its folder; the default one as localhost.
        {"host=/srv/pg dbname=boutiquier user=caisse", "x", "/srv/pg:5432:boutiquier:caisse:x"},
        {"dbname=boutiquier user=caisse", "x", "localhost:5432:boutiquier:caisse:x"},
        {"hostaddr=10.0.0.2 dbname=boutiquier user=caisse", "x", "10.0.0.2:5432:boutiquier:caisse:x"},
        // What the string leaves out matches any.
        {"host=serveur", "x", "serveur:5432:*:*:x"},
        // ':' and '\' are escaped, in the password and elsewhere.
        {"host=serveur dbname='a:b' user=caisse", "essai:caisse\\1",
         "serveur:5432:a\\:b:caisse:essai\\:caisse\\\\1"},
        {"postgresql://caisse@serveur:6000/boutiquier", "x", "serveur:6000:boutiquier:caisse:x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ServerPasswordFile::entryFor(QString::fromUtf8(c.connection), QString::fromUtf8(c.password)),
            QString::fromUtf8(c.entry))
            << c.connection;
    EXPECT_THROW(ServerPasswordFile::entryFor(QStringLiteral("host=serveur oops"), QStringLiteral("x")),
                 std::runtime_error);
}

TEST(ServerPasswordFileTest, StoringReplacesTheSameServersLineKeepsTheOthersAndOnlyTheOwnerReadsIt) {
    const QString path = ServerPasswordFile::path();
    QFile::remove(path);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "# mine\nautre:5432:*:*:garde\nserveur:5432:boutiquier:caisse:ancien\n*:*:*:bureau:large\n");
    }
    ServerPasswordFile::store(QStringLiteral("host=serveur dbname=boutiquier user=caisse"),
                              QStringLiteral("nouveau"));
    ServerPasswordFile::store(QStringLiteral("host=serveur dbname=boutiquier user=bureau"),
                              QStringLiteral("b:2"));
    // Each new line first: libpq takes the first that matches, and "*:*:*:bureau" would hide it.
    EXPECT_EQ(fileText(), "serveur:5432:boutiquier:bureau:b\\:2\nserveur:5432:boutiquier:caisse:nouveau\n"
                          "# mine\nautre:5432:*:*:garde\n*:*:*:bureau:large\n");
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A password on two lines would write a line libpq misreads: refused, the file untouched.
    const QString before = fileText();
    EXPECT_THROW(ServerPasswordFile::store(QStringLiteral("host=serveur"), QStringLiteral("a\nb")),
                 std::runtime_error);
    EXPECT_EQ(fileText(), before);
    QFile::remove(path);
}

// A password inside a connection string is found however libpq would read it, and such a string is
// never used to connect (it would sit in the preferences in clear).
TEST(ServerPasswordFileTest, APasswordInAConnectionStringIsFoundAsLibpqReadsIt) {
    const std::pair<const char*, bool> cases[] = {
        {"host=serveur dbname=boutiquier user=caisse", false},
        {"host=serveur dbname=boutiquier user=caisse password=secret", true},
        {"host=serveur PASSWORD=secret", false}, // not a key libpq knows: refused when connecting
        {"postgresql://caisse:SECRET@serveur/boutiquier", true},
        {"postgresql://caisse@serveur/boutiquier", false},
        {"postgresql://serveur/boutiquier?%70assword=secret", true},
        {"postgresql://serveur/boutiquier?password=secret", true},
        {"host='serveur' password = 'a b'", true},
        {"host=serveur dbname='mot de passe'", false},
        {"not a = valid = string", false},
    };
    for (const auto& [text, holds] : cases)
        EXPECT_EQ(ServerPasswordFile::holdsPassword(QString::fromLatin1(text)), holds) << text;
    EXPECT_TRUE(ServerPasswordFile::holdsPassword("host=a dbname=b user=c password=x") &&
                ServerPasswordFile::samePlace("host=a dbname=b user=c password=x", "dbname=b host=a user=c"));
    EXPECT_FALSE(
        ServerPasswordFile::samePlace("host=a dbname=b user=c password=x", "host=a dbname=b user=d"));
    EXPECT_TRUE(ServerPasswordFile::samePlace("postgresql://c:x@a/b", "host=a dbname=b user=c"));
    try {
        ServerConnection refused(QStringLiteral("postgresql://caisse:SECRET@/nonexistent/boutiquier"));
        ADD_FAILURE() << "a connection string holding a password was used";
    } catch (const ServerError& error) {
        EXPECT_NE(std::string(error.what()).find("mot de passe"), std::string::npos) << error.what();
    }
}
