#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <csignal>

// While it lives, no file of this process can grow past `bytes`: a write past it fails as on a
// full disk (even for root, whom permissions do not stop). Unix only: elsewhere kAvailable is
// false and the tests that need it are skipped.
class FileSizeLimit final {
  public:
    static constexpr bool kAvailable = true;
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};
#else
class FileSizeLimit final {
  public:
    static constexpr bool kAvailable = false;
    explicit FileSizeLimit(unsigned long long) {}
};
using rlim_t = unsigned long long;
#endif
