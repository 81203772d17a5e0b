#include "support/TempSupportDir.h"

#include "core/AppState.h"
#include "core/AppStateNotifier.h"
#include "core/Clock.h"
#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/ProcessInstance.h"
#include "db/Connection.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/StockDatabase.h"
#include "model/Json.h"
#include "store/JournalSender.h"
#include "store/PreferencesStore.h"
#include "support/Await.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

void resetProcessState() {
    // A journal a test left to send in the background is not sent during the next.
    JournalSender::stopAllInBackground();
    // Let every task that waits for the database finish first.
    if (!QTest::qWaitFor([] { return DatabaseWorker::instance().pendingAnswers() == 0; }, 10000))
        ADD_FAILURE() << "a task still waits for the database";
    await([]() -> QCoro::Task<> {
        auto work = DatabaseWorker::instance().run([] { ConnectionFactory::instance().closeAll(); });
        co_await std::move(work);
    }());
    // The server worker goes with its connections and listeners, closed on its own thread.
    if (ProcessInstance<ServerWorker>::exists() &&
        !QTest::qWaitFor([] { return ServerWorker::instance().pendingAnswers() == 0; }, 10000))
        ADD_FAILURE() << "a task still waits for the server";
    ServerWorker::shutdown();
    // Nothing of an import still on its way (its answers are awaited on this thread).
    if (ProcessInstance<ImportWorker>::exists() &&
        !QTest::qWaitFor([] { return ImportWorker::instance().pendingAnswers() == 0; }, 10000))
        ADD_FAILURE() << "a task still waits for an import's work";
    ProcessInstance<StockDatabase>::reset();
    ProcessInstance<OpenedPreferences>::reset();
    ProcessInstance<AppStateNotifier>::reset();
    ProcessInstance<AppState>::reset();
    Clock::install(nullptr);
}

void TempSupportDir::SetUp() {
    m_root = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_root->isValid());
    logs.clear();
    resetProcessState();
    locations.support = supportDir();
    locations.downloads = downloadsDir();
    QDir().mkpath(supportDir());
    QDir().mkpath(downloadsDir());
    // Lines written by the workers reach `logs` on the test's thread, in the order they were written.
    m_logReceiver = std::make_unique<QObject>();
    QObject* receiver = m_logReceiver.get();
    setLogObserver([this, receiver](const QString& line) {
        if (QThread::currentThread() == receiver->thread())
            logs << line;
        else
            QMetaObject::invokeMethod(
                receiver, [this, line] { logs << line; }, Qt::QueuedConnection);
    });
}

void TempSupportDir::TearDown() {
    setLogObserver({});
    m_logReceiver.reset(); // with the lines still on their way
    resetProcessState();
}

QString TempSupportDir::preferencesPath() const {
    return QDir(supportDir()).filePath(QString::fromLatin1(PreferencesStore::kFileName));
}

void TempSupportDir::writeStoredEntreprise(const QString& jsonText) {
    Json object = Json::object();
    object[std::string(PreferencesStore::kKeyPrefix) + "entreprise"] = jsonText.toStdString();
    QFile file(preferencesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(object.dump()));
}

QString TempSupportDir::storedEntreprise() const {
    QFile file(preferencesPath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    const QByteArray bytes = file.readAll();
    const Json object = Json::parse(bytes.constBegin(), bytes.constEnd());
    const auto it = object.find(std::string(PreferencesStore::kKeyPrefix) + "entreprise");
    return it == object.end() ? QStringLiteral("<no key>") : toQString(it->get<std::string>());
}
