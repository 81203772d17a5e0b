#pragma once

#include <QString>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Stands between the program and the test cluster on a Unix socket of its own, so that a test can
// take the server away from this program only (the cluster is shared by the tests running at once):
// stop() closes every connection through it and refuses new ones, as a stopped server does; start()
// lets them in again. Bytes pass unchanged, on a thread of its own.
class ServerProxy final {
  public:
    // `cluster`: the cluster's connection string (host=<socket folder> …); `folder`: where the
    // proxy's socket goes.
    ServerProxy(const QString& cluster, const QString& folder);
    ~ServerProxy();
    ServerProxy(const ServerProxy&) = delete;
    ServerProxy& operator=(const ServerProxy&) = delete;

    // The cluster's connection string with the proxy in place of the server.
    QString connectionString() const { return m_connectionString; }

    void start();
    void stop();
    // The link goes quiet without closing (a cable pulled, a router hung): every byte waits, each
    // way, until release().
    void hold();
    void release();
    // The next transaction's end reaches the server, but its answer is lost: the connection drops
    // and the server is stopped before the program hears it committed.
    void loseNextCommitAnswer();
    bool commitAnswerLost() const { return m_commitAnswerLost; }

  private:
    struct Pair {
        int program = -1;
        int server = -1;
    };
    void run();
    void closeAll();
    void command(char what);

    std::string m_serverSocket;
    std::string m_proxySocket;
    QString m_connectionString;
    int m_wake[2] = {-1, -1};  // commands to the proxy's thread
    int m_reply[2] = {-1, -1}; // and its answers, once done
    int m_listening = -1;
    std::vector<Pair> m_pairs;
    bool m_holding = false; // the proxy's thread only
    std::atomic<bool> m_loseCommitAnswer = false;
    std::atomic<bool> m_commitAnswerLost = false;
    std::thread m_thread;
};
