#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

// The certificate authority a till was given for a server it reaches over the network, and what a
// connection to that server asks of libpq: an encrypted link on which the server proves, with a
// certificate that authority signed for the very name the till connects to, that it is the one
// meant (sslmode=verify-full, whatever the connection string says). Over a Unix socket nothing is
// asked: the link never leaves the computer. The authority is kept in the application folder,
// journaux/autorites/<key>.crt (the key made from the server's host and port), the file and its
// folder their owner's alone; the preferences do not change.
namespace ServerAuthority {
// Whether `connectionString` reaches its server over TCP: a host name or an address, not a Unix
// socket's folder (a host starting with '/' or '@'). Read as libpq reads it (its PGHOST,
// PGHOSTADDR when the string names no host); false for a string libpq cannot read.
bool overNetwork(const QString& connectionString);
// Where the authority of `connectionString`'s server is kept, whether one is or not: the key is
// the first 32 hexadecimal digits of the SHA-256 of "host:port" (5432 when no port is named).
QString filePath(const QString& connectionString);
// That file when one is kept, else an empty text.
QString kept(const QString& connectionString);
// Copies the certificates of the file `source` as the authority of `connectionString`'s server,
// instead of one kept before. Throws in French when `source` cannot be read or holds no
// certificate in PEM form, or when the copy cannot be written.
void store(const QString& connectionString, const QString& source);
// The certificates in PEM form that `text` holds, each checked (its base64 reads, it is one DER
// sequence) and written again, nothing else of the text (a private key beside them is left out);
// empty when none reads.
QByteArray certificatesIn(const QByteArray& text);
// The libpq keywords and values a connection to `connectionString` adds after the string's own
// (they override it): over TCP, sslmode=verify-full and, when an authority is kept for that
// server, sslrootcert=<its file>; nothing over a Unix socket.
std::vector<std::pair<std::string, std::string>> connectionParameters(const QString& connectionString);
} // namespace ServerAuthority
