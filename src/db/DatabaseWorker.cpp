#include "db/DatabaseWorker.h"

#include <QThread>

#include <memory>

DatabaseWorker& DatabaseWorker::instance() {
    return ProcessInstance<DatabaseWorker>::get();
}

DatabaseWorker::DatabaseWorker() : m_thread(new QThread), m_context(new QObject) {
    m_thread->setObjectName(QStringLiteral("database"));
    m_context->moveToThread(m_thread);
    m_thread->start();
}

DatabaseWorker::~DatabaseWorker() {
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

void DatabaseWorker::shutdown() {
    ProcessInstance<DatabaseWorker>::reset();
}

void DatabaseWorker::post(std::function<void()> job) {
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}
