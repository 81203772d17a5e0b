#pragma once

#include "core/ProcessInstance.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>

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

// The one background thread that owns every SQLite connection. Jobs run one at a time in the
// order they were handed in; the awaiting coroutine resumes on the user-interface thread.
class DatabaseWorker final {
  public:
    static DatabaseWorker& instance();
    // Runs every job already handed in, then stops the thread (at the end of the process).
    static void shutdown();

    // Gives a QCoro::Task of the job's result. Build the task in its own statement and co_await it
    // after: g++ 12 destroys a lambda (or any braced temporary) made inside a co_await expression
    // twice, releasing its captures twice.
    //     auto work = DatabaseWorker::instance().run([path] { return open(path); });
    //     co_await std::move(work);
    template <typename Job> auto run(Job job);

    // Hands a job to the worker thread (used by the awaiter).
    void post(std::function<void()> job);

    // How many coroutines wait for a job's answer (user-interface thread only). Tests let the
    // event loop run until it is 0, so that no task is left half-way.
    int pendingAnswers() const { return m_pendingAnswers; }

    ~DatabaseWorker();

  private:
    friend class ProcessInstance<DatabaseWorker>;
    DatabaseWorker();

    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;
    int m_pendingAnswers = 0;

    template <typename, typename> friend class detail::WorkerAwaiter;
};

namespace detail {
template <typename Result, typename Job> class WorkerAwaiter {
  public:
    explicit WorkerAwaiter(std::shared_ptr<Job> job) : m_job(std::move(job)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        ++DatabaseWorker::instance().m_pendingAnswers;
        DatabaseWorker::instance().post([this, handle] {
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
                [handle] {
                    --DatabaseWorker::instance().m_pendingAnswers;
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
    std::shared_ptr<Job> m_job;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> m_result{};
    std::exception_ptr m_error;
};
} // namespace detail

template <typename Job> auto DatabaseWorker::run(Job job) {
    using Result = std::invoke_result_t<Job&>;
    // The job travels behind a shared pointer: g++ 12 copies, rather than moves, the by-value
    // parameters of a coroutine, and a job may hold a million lines. The awaiter is a named local
    // of the coroutine, never a temporary of a co_await expression.
    auto shared = std::make_shared<Job>(std::move(job));
    return [](std::shared_ptr<Job> job) -> QCoro::Task<Result> {
        detail::WorkerAwaiter<Result, Job> awaiter(std::move(job));
        if constexpr (std::is_void_v<Result>)
            co_await awaiter;
        else
            co_return co_await awaiter;
    }(std::move(shared));
}
