#include "db/DatabaseWorker.h"

#include <vector>

#include <QThread>

#include <memory>

DatabaseWorker& DatabaseWorker::instance() {
    return ProcessInstance<DatabaseWorker>::get();
}

void DatabaseWorker::shutdown() {
    ProcessInstance<DatabaseWorker>::reset();
}

ImportWorker& ImportWorker::instance() {
    return ProcessInstance<ImportWorker>::get();
}

void ImportWorker::shutdown() {
    ProcessInstance<ImportWorker>::reset();
}

ServerWorker& ServerWorker::instance() {
    return ProcessInstance<ServerWorker>::get();
}

namespace {
std::vector<std::function<void()>>& closers() {
    static std::vector<std::function<void()>> held;
    return held;
}
} // namespace

void ServerWorker::closeAtShutdown(std::function<void()> close) {
    closers().push_back(std::move(close));
}

void ServerWorker::shutdown() {
    if (!ProcessInstance<ServerWorker>::exists())
        return;
    // The connections and their socket notifiers go on the thread that made them.
    instance().post([] {
        for (const auto& close : closers())
            close();
    });
    ProcessInstance<ServerWorker>::reset();
}

JobThread::JobThread(const QString& name) : m_thread(new QThread), m_context(new QObject) {
    m_thread->setObjectName(name);
    m_context->moveToThread(m_thread);
    m_thread->start();
}

JobThread::~JobThread() {
    // Queued jobs run before the quit request, which comes last in the queue. Without an
    // application object nothing can be queued any more: stop at once.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            m_context, [thread = m_thread] { thread->quit(); }, Qt::QueuedConnection);
    else
        m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

void JobThread::post(std::function<void()> job) {
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}
