#include "support/GuiFixture.h"

#include "app/AppRoot.h"
#include "db/ArticleSchema.h"
#include "db/StockDatabase.h"
#include "model/Entreprise.h"
#include "store/Startup.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "ui/TransientMessage.h"

#include <QDir>
#include <QFileInfo>

#include <QApplication>
#include <QLineEdit>

void GuiFixture::TearDown() {
    // The window goes before the base class's TearDown, which resets the process-wide state it was
    // built on.
    m_root.reset();
    // Close what the test left open (dialogs, deleted widgets) before the folder goes.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QTest::qWait(1);
    // Deferred deletions are delivered here by hand, so that no widget outlives the state reset
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TempSupportDir::TearDown();
}

// An empty `jsonText` writes no record. The fixture owns the returned window, which lasts until
// TearDown or the next call.
AppRoot* GuiFixture::startWith(const QString& jsonText) {
    if (!jsonText.isEmpty()) {
        writeStoredEntreprise(jsonText);
        if (makeShopFiles)
            makeMissingShopFiles(jsonText);
    }
    await(prepareStorage());
    await(loadEntreprise());
    m_root = std::make_unique<AppRoot>();
    m_root->resize(1280, 800);
    m_root->show();
    QTest::qWait(1);
    return m_root.get();
}

QString GuiFixture::exportedFile(QWidget* window) {
    const QString done = QStringLiteral("Export réussi ✅ : ");
    const auto said = [&] {
        auto* message = TransientMessage::current(window);
        return message && message->text().startsWith(done) ? message->text().mid(done.size()) : QString();
    };
    return waitUntil([&] { return !said().isEmpty(); }) ? said() : QString();
}

void GuiFixture::click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
}

void GuiFixture::type(QWidget* widget, const QString& text) {
    ASSERT_NE(widget, nullptr);
    auto* edit = qobject_cast<QLineEdit*>(widget);
    // A line edit's text is replaced; any other widget receives the keys on top of what it holds.
    if (edit)
        edit->clear();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // QTest types ASCII keys only; other texts go in as an input method would put them.
    if (ascii || !edit)
        QTest::keyClicks(widget, text);
    else
        edit->insert(text);
}

void GuiFixture::makeMissingShopFiles(const QString& jsonText) {
    std::vector<Boutique> shops;
    try {
        shops = Entreprise::fromJsonText(jsonText).boutiques;
    } catch (const std::exception&) {
        return; // a damaged record, as the test wants it
    }
    for (const Boutique& shop : shops) {
        if (shop.isOnServer())
            continue;
        QString path;
        try {
            path = StockDatabase::shopFilePath(shop.id);
        } catch (const std::exception&) {
            continue; // an id that names no file
        }
        // SQLite creates a missing file but not its folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!QFileInfo::exists(path))
            sqliteExec(path, QString::fromStdString(ArticleSchema::createTable()) +
                                 "; PRAGMA user_version = " + QString::number(ArticleSchema::kVersion));
    }
}
