/*
 * Relays bytes between clients and a PostgreSQL Unix socket from a single thread, which polls a
 * command pipe, the listening socket and both ends of each connection. The public methods run on
 * the caller's thread and send one-letter commands down the pipe, then block until the thread
 * replies, so their effect is in place when they return. The sockets and the hold flag are touched
 * by the proxy's thread alone and need no lock; the two flags about a lost commit answer are
 * shared, hence atomic.
 */
#include "support/ServerProxy.h"

#include <QRegularExpression>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {
sockaddr_un address(const std::string& path) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, so a length equal to the array's size is
    // refused too.
    if (path.size() >= sizeof(where.sun_path))
        throw std::runtime_error("socket path too long: " + path);
    std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
    return where;
}

// Reads one value from a "key=value key=value" string: for key "port", "host=/tmp/pg port=5433"
// gives "5433". The key must start the string or follow a space, so the tail of a longer key does
// not match.
QString valueOf(const QString& connection, const QString& key, const QString& fallback) {
    const QRegularExpression pattern(QStringLiteral("(?:^|\\s)%1=(\\S+)").arg(key));
    const QRegularExpressionMatch match = pattern.match(connection);
    return match.hasMatch() ? match.captured(1) : fallback;
}

// What the server answers when a transaction's end went through: CommandComplete "COMMIT".
const std::string kCommitDone("C\0\0\0\x0b"
                              "COMMIT\0",
                              12);

// A stream socket may take only part of the data, so the rest is sent again from where it stopped.
// MSG_NOSIGNAL turns a closed peer into a false result instead of a SIGPIPE that would end the
// test process.
bool sendAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}
} // namespace

ServerProxy::ServerProxy(const QString& cluster, const QString& folder) {
    const QString host = valueOf(cluster, QStringLiteral("host"), QString());
    const QString port = valueOf(cluster, QStringLiteral("port"), QStringLiteral("5432"));
    if (!host.startsWith('/'))
        throw std::runtime_error("the test cluster is not on a Unix socket");
    // PostgreSQL names its socket after the port inside the host folder. The proxy keeps the same
    // port and name in another folder, so only the host part of the connection string has to
    // change.
    m_serverSocket = (host + QStringLiteral("/.s.PGSQL.") + port).toStdString();
    m_proxySocket = (folder + QStringLiteral("/.s.PGSQL.") + port).toStdString();
    m_connectionString =
        QString(cluster).replace(QStringLiteral("host=") + host, QStringLiteral("host=") + folder);
    // Both pipes must exist before the thread starts, since it polls one and answers on the other.
    // The constructor returns once start() is answered, with the socket already listening.
    if (::pipe(m_wake) != 0 || ::pipe(m_reply) != 0)
        throw std::runtime_error("pipe");
    m_thread = std::thread([this] { run(); });
    start();
}

ServerProxy::~ServerProxy() {
    // A thread that no longer answers has ended: nothing to wait for, and a destructor throws nothing.
    try {
        command('q');
    } catch (const std::exception&) {
    }
    m_thread.join();
    for (int end : {m_wake[0], m_wake[1], m_reply[0], m_reply[1]})
        ::close(end);
}

void ServerProxy::start() {
    command('s');
}

void ServerProxy::stop() {
    command('x');
}

void ServerProxy::hold() {
    command('h');
}

void ServerProxy::release() {
    command('r');
}

void ServerProxy::loseNextCommitAnswer() {
    // Cleared before the loss is armed: in the other order the proxy's thread could record a loss
    // that this line would then erase.
    m_commitAnswerLost = false;
    m_loseCommitAnswer = true;
}

// One byte out, one byte back. The blocking read is what makes the calls synchronous.
void ServerProxy::command(char what) {
    char answer = 0;
    if (::write(m_wake[1], &what, 1) != 1 || ::read(m_reply[0], &answer, 1) != 1)
        throw std::runtime_error("the proxy's thread does not answer");
}

void ServerProxy::closeAll() {
    for (const Pair& pair : m_pairs) {
        ::close(pair.program);
        ::close(pair.server);
    }
    m_pairs.clear();
    // With the socket's file removed, a new connection attempt fails at once instead of waiting in
    // a queue.
    if (m_listening >= 0) {
        ::close(m_listening);
        ::unlink(m_proxySocket.c_str());
        m_listening = -1;
    }
}

void ServerProxy::run() {
    for (;;) {
        // The list is rebuilt on each turn, in a fixed order: the command pipe, the listener if
        // there is one, then two entries per pair, program first.
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}};
        if (m_listening >= 0)
            watched.push_back({m_listening, POLLIN, 0});
        for (const Pair& pair : m_pairs) {
            // Held: the sockets are still watched (a pair stays in step), but nothing is read.
            const short events = m_holding ? 0 : POLLIN;
            watched.push_back({pair.program, events, 0});
            watched.push_back({pair.server, events, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents) {
            char what = 0;
            if (::read(m_wake[0], &what, 1) != 1)
                return;
            // A start while already listening changes nothing but is still answered, or the caller
            // would block.
            if (what == 's' && m_listening < 0) {
                m_listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
                const sockaddr_un where = address(m_proxySocket);
                ::unlink(m_proxySocket.c_str());
                if (::bind(m_listening, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
                    ::listen(m_listening, 16) != 0)
                    throw std::runtime_error("the proxy cannot listen on " + m_proxySocket);
            } else if (what == 'x' || what == 'q') {
                closeAll();
            } else if (what == 'h' || what == 'r') {
                m_holding = what == 'h';
            }
            const char done = 1;
            // A quit is answered after everything is closed, and the destructor's join then finds
            // the thread ending.
            if (::write(m_reply[1], &done, 1) != 1 || what == 'q')
                return;
            continue; // the sockets watched have changed
        }
        // With a listener and two pairs, six entries are watched: `first` is 2, `watchedPairs` is
        // (6 - 2) / 2 = 2, and the second pair's server end is entry 2 + 2 * 1 + 1 = 5.
        const std::size_t first = m_listening >= 0 ? 2 : 1; // the pairs' sockets, as watched
        const std::size_t watchedPairs = (watched.size() - first) / 2;
        if (m_listening >= 0 && watched[1].revents) {
            const int program = ::accept(m_listening, nullptr, nullptr);
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const sockaddr_un where = address(m_serverSocket);
            if (program >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0) {
                // The new pair has no entry in `watched` yet. `watchedPairs` was counted before,
                // so the loop below leaves it for the next turn.
                m_pairs.push_back({program, server});
            } else {
                ::close(program);
                ::close(server);
            }
        }
        // Bytes each way; a pair whose end closed is closed whole.
        std::vector<std::size_t> closed;
        bool stopNow = false;
        for (std::size_t i = 0; i < watchedPairs && !stopNow; ++i) {
            const Pair pair = m_pairs[i];
            for (int side = 0; side < 2; ++side) {
                if (!watched[first + 2 * i + static_cast<std::size_t>(side)].revents)
                    continue;
                const int from = side == 0 ? pair.program : pair.server;
                const int to = side == 0 ? pair.server : pair.program;
                char buffer[65536];
                const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
                // Zero means the peer closed, a negative value an error. Leaving the inner loop
                // also keeps a pair from being listed twice in `closed`.
                if (got <= 0) {
                    closed.push_back(i);
                    break;
                }
                const std::string_view bytes(buffer, static_cast<std::size_t>(got));
                // Looked for in the server's bytes only. The message is 12 bytes: the letter C, a
                // four-byte length of 11 that counts itself, and "COMMIT" with its zero.
                if (side == 1 && m_loseCommitAnswer && bytes.find(kCommitDone) != std::string_view::npos) {
                    m_loseCommitAnswer = false;
                    // Set before the connections close, so a program that notices the drop finds
                    // the loss already recorded. The block just read is never forwarded.
                    m_commitAnswerLost = true;
                    stopNow = true;
                    break;
                }
                if (!sendAll(to, buffer, static_cast<std::size_t>(got))) {
                    closed.push_back(i);
                    break;
                }
            }
        }
        if (stopNow) {
            // The listener closes as well, so the program cannot reconnect until start() is
            // called.
            closeAll();
            continue;
        }
        // From the last index to the first, because erasing a pair shifts those after it: with 0
        // and 2 closed, erasing 0 first would make 2 point at another pair.
        for (auto i = closed.rbegin(); i != closed.rend(); ++i) {
            ::close(m_pairs[*i].program);
            ::close(m_pairs[*i].server);
            m_pairs.erase(m_pairs.begin() + static_cast<std::ptrdiff_t>(*i));
        }
    }
}
