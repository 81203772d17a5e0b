#include "db/DatabaseWorker.h"

#include "db/ServerConnections.h"
#include "db/ServerNotifications.h"

#include <QThread>

#include <memory>

DatabaseWorker& DatabaseWorker::instance() {
    return ProcessInstance<DatabaseWorker>::get();
}

void DatabaseWorker::shutdown() {
    ProcessInstance<DatabaseWorker>::reset();
}

ServerWorker& ServerWorker::instance() {
    return ProcessInstance<ServerWorker>::get();
}

void ServerWorker::shutdown() {
    if (!ProcessInstance<ServerWorker>::exists())
        return;
    // The connections and their socket notifiers go on the thread that made them.
    instance().post([] {
        ServerNotifications::closeListeners();
        closeServerConnections();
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
