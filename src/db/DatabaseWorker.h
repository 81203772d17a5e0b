#pragma once

#include "core/ProcessInstance.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QThread;

namespace detail {
template <typename Result, typename Job> class WorkerAwaiter;
}

// A background thread that runs jobs one at a time in the order they were handed in; the awaiting
// coroutine resumes on the user-interface thread.
class JobThread {
  public:
    // Gives a QCoro::Task of the job's result. Build the task in its own statement and co_await it
    // after: g++ 12 destroys a lambda (or any braced temporary) made inside a co_await expression
    // twice, releasing its captures twice.
    //     auto work = DatabaseWorker::instance().run([path] { return open(path); });
    //     co_await std::move(work);
    template <typename Job> auto run(Job job);

    // Hands a job to the thread (used by the awaiter).
    void post(std::function<void()> job);

    // How many coroutines wait for a job's answer (user-interface thread only). Tests let the
    // event loop run until it is 0, so that no task is left half-way.
    int pendingAnswers() const { return m_pendingAnswers; }

    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

  protected:
    explicit JobThread(const QString& name);
    // Runs every job already handed in, then stops the thread.
    ~JobThread();

  private:
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;
    int m_pendingAnswers = 0;

    template <typename, typename> friend class detail::WorkerAwaiter;
};

// The one thread that owns every SQLite connection.
class DatabaseWorker final : public JobThread {
  public:
    static DatabaseWorker& instance();
    // Runs every job already handed in, then stops the thread (at the end of the process).
    static void shutdown();
    ~DatabaseWorker() = default;

  private:
    friend class ProcessInstance<DatabaseWorker>;
    DatabaseWorker() : JobThread(QStringLiteral("database")) {}
};

// The one thread that owns every connection to a server, so that a slow network never delays a
// shop kept on this computer, nor the window.
class ServerWorker final : public JobThread {
  public:
    static ServerWorker& instance();
    // Runs every job already handed in and what was given to closeAtShutdown, then stops the thread.
    static void shutdown();
    // `close` runs on this thread at shutdown: what was made on it (connections, socket notifiers)
    // goes on it. Each part of the server code hands its own in, once.
    static void closeAtShutdown(std::function<void()> close);
    ~ServerWorker() = default;

  private:
    friend class ProcessInstance<ServerWorker>;
    ServerWorker() : JobThread(QStringLiteral("server")) {}
};

// The thread that does the work of an import that needs no database (the file read into cells, its
// rows checked, the lines to write and the refused rows' file made): a spreadsheet of a million
// lines takes seconds, away from the window and from the shops' reads and writes.
class ImportWorker final : public JobThread {
  public:
    static ImportWorker& instance();
    // Runs every job already handed in, then stops the thread (at the end of the process).
    static void shutdown();
    ~ImportWorker() = default;

  private:
    friend class ProcessInstance<ImportWorker>;
    ImportWorker() : JobThread(QStringLiteral("import")) {}
};

namespace detail {
template <typename Result, typename Job> class WorkerAwaiter {
  public:
    WorkerAwaiter(JobThread& thread, std::shared_ptr<Job> job) : m_thread(thread), m_job(std::move(job)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        ++m_thread.m_pendingAnswers;
        m_thread.post([this, handle] {
            try {
                if constexpr (std::is_void_v<Result>)
                    (*m_job)();
                else
                    m_result.emplace((*m_job)());
            } catch (...) {
                m_error = std::current_exception();
            }
            // Back to the user-interface thread; the coroutine frame (and this awaiter) stays alive
            // until it is resumed there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [thread = &m_thread, handle] {
                    --thread->m_pendingAnswers;
                    handle.resume();
                },
                Qt::QueuedConnection);
        });
    }

    Result await_resume() {
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*m_result);
    }

  private:
    JobThread& m_thread;
    std::shared_ptr<Job> m_job;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> m_result{};
    std::exception_ptr m_error;
};
} // namespace detail

template <typename Job> auto JobThread::run(Job job) {
    using Result = std::invoke_result_t<Job&>;
    // The job travels behind a shared pointer: g++ 12 copies, rather than moves, the by-value
    // parameters of a coroutine, and a job may hold a million lines. The awaiter is a named local
    // of the coroutine, never a temporary of a co_await expression.
    auto shared = std::make_shared<Job>(std::move(job));
    return [](JobThread* thread, std::shared_ptr<Job> job) -> QCoro::Task<Result> {
        detail::WorkerAwaiter<Result, Job> awaiter(*thread, std::move(job));
        if constexpr (std::is_void_v<Result>)
            co_await awaiter;
        else
            co_return co_await awaiter;
    }(this, std::move(shared));
}
