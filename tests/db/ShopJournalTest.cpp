#include "db/ShopJournal.h"

#include "db/ConnectionFactory.h"
#include "db/JournalReplay.h"
#include "db/ServerQueries.h"
#include "db/StockStore.h"
#include "support/ShopLists.h"
#include "support/TempSupportDir.h"
#include "support/TestServer.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {
class ShopJournalTest : public TempSupportDir {
  protected:
    void TearDown() override {
        ConnectionFactory::instance().closeAll();
        TempSupportDir::TearDown();
    }
    ConnectionPtr openJournal(const QString& shopId) {
        ConnectionPtr journal = ConnectionFactory::instance().open(ShopJournal::filePath(shopId));
        ShopJournal::ensure(*journal);
        return journal;
    }
};

QStringList described(const std::vector<JournaledWrite>& writes) {
    QStringList out;
    for (const JournaledWrite& w : writes)
        out << QStringLiteral("%1 %2 %3 %4 before %5")
                   .arg(w.key)
                   .arg(w.write.kind)
                   .arg(w.write.line.libelle)
                   .arg(w.write.line.quantite)
                   .arg(w.before ? w.before->libelle + QString::number(w.before->quantite)
                                 : QStringLiteral("-"));
    return out;
}
} // namespace

// The writes a till could not send stay in its journal, in order, with their keys and the lines they
// change as they were, across a close (a crash, a restart).
TEST_F(ShopJournalTest, WaitingWritesOutliveTheProgramInTheirOrder) {
    const QString shop = QStringLiteral("caisse-nord");
    Article sold = stockLine("Riz", -2, 1.5, SaleLine);
    Article changed = stockLine("Sel", 7, 0.5, PurchaseLine);
    changed.id = 12;
    Article former = changed;
    former.quantite = 5;
    std::vector<JournaledWrite> written;
    {
        ConnectionPtr journal = openJournal(shop);
        written.push_back(
            ShopJournal::append(*journal, {LineWrite::Insert, sold, QStringLiteral("cle-1")}, {}));
        written.push_back(ShopJournal::append(*journal, {LineWrite::Update, changed, std::nullopt}, former));
        written.push_back(ShopJournal::append(*journal, {LineWrite::Delete, changed, std::nullopt}, changed));
    }
    ConnectionFactory::instance().closeAll();
    EXPECT_TRUE(ShopJournal::filePath(shop).startsWith(supportDir() + QStringLiteral("/journaux/")));

    ConnectionPtr journal = openJournal(shop);
    const std::vector<JournaledWrite> pending = ShopJournal::pending(*journal);
    EXPECT_EQ(described(pending), described(written));
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].key, QStringLiteral("cle-1"));
    EXPECT_EQ(pending[0].write.clientKey, QStringLiteral("cle-1")); // an insert carries its key
    EXPECT_EQ(pending[1].write.line, changed);                      // every field, the date included
    EXPECT_EQ(*pending[1].before, former);
    EXPECT_LT(pending[0].order, pending[1].order);
    ShopJournal::confirm(*journal, pending[0].key);
    EXPECT_EQ(ShopJournal::pendingCount(*journal), 2);
}

// Sending the journal again and again (answers lost, the link cut half-way) writes each write once;
// what another till did meanwhile is never overwritten: those writes are set aside with what the
// server holds, and leave the writes to send.
TEST_F(ShopJournalTest, AJournalSentTwiceWritesOnceAndSetsAsideWhatAnotherTillChanged) {
    const std::optional<QString> cluster = testServer();
    if (!cluster)
        return;
    const QString shop = QStringLiteral("journal-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ServerConnection tillA(*cluster), tillB(*cluster);
    prepareServerDatabase(tillA);
    auto insert = [&](ServerConnection& till, const Article& line) {
        return *writeServerLine(till, shop, {LineWrite::Insert, line, QUuid::createUuid().toString()}, {})
                    .written;
    };
    const Article kept = insert(tillB, stockLine("Sel", 5, 0.5, PurchaseLine));
    const Article takenAway = insert(tillB, stockLine("Thé", 3, 4.0, PurchaseLine));
    const Article changedElsewhere = insert(tillB, stockLine("Café", 9, 6.0, PurchaseLine));

    // Till A, offline, journals: a sale, a change of "Sel", the deletion of "Thé", a change of
    // "Café" and a new inventory label "Riz".
    ConnectionPtr journal = openJournal(shop);
    Article sel = kept;
    sel.quantite = 6;
    Article cafe = changedElsewhere;
    cafe.quantite = 10;
    ShopJournal::append(*journal, {LineWrite::Insert, stockLine("Sel", -1, 0.9, SaleLine), std::nullopt}, {});
    ShopJournal::append(*journal, {LineWrite::Update, sel, std::nullopt}, kept);
    ShopJournal::append(*journal, {LineWrite::Delete, takenAway, std::nullopt}, takenAway);
    ShopJournal::append(*journal, {LineWrite::Update, cafe, std::nullopt}, changedElsewhere);
    ShopJournal::append(*journal, {LineWrite::Insert, stockLine("Riz", 20, 2.0, EntryLine, 5), std::nullopt},
                        {});
    // Meanwhile till B changes "Café" and makes the inventory label "riz".
    Article cafeB = changedElsewhere;
    cafeB.prix = 6.5;
    writeServerLine(tillB, shop, {LineWrite::Update, cafeB, std::nullopt}, {});
    insert(tillB, stockLine("riz", 1, 2.0, EntryLine));

    // Sent twice over, as when the answers were lost: the first pass confirms nothing.
    const std::vector<JournaledWrite> pending = ShopJournal::pending(*journal);
    for (int pass = 0; pass < 2; ++pass)
        for (const JournaledWrite& journaled : pending) {
            const std::optional<WriteToReview> refused = sendJournaledWrite(tillA, shop, journaled).refused;
            if (pass == 0)
                continue;
            if (refused)
                ShopJournal::setAside(*journal, *refused);
            else
                ShopJournal::confirm(*journal, journaled.key);
        }
    EXPECT_EQ(ShopJournal::pendingCount(*journal), 0);

    QStringList onServer;
    for (const Article& line :
         readServerLines(tillA,
                         buildServerFetchStatement(FetchParams{false, std::nullopt, false, std::nullopt, shop,
                                                               std::nullopt, std::nullopt}))
             .lines)
        onServer << QStringLiteral("%1 %2 %3").arg(line.libelle).arg(line.quantite).arg(line.prix);
    onServer.sort();
    EXPECT_EQ(onServer, QStringList({"Café 9 6.5", "Sel -1 0.9", "Sel 6 0.5", "riz 1 2"}));

    const std::vector<WriteToReview> review = ShopJournal::toReview(*journal);
    ASSERT_EQ(review.size(), 2u);
    EXPECT_EQ(review[0].journaled.write.line.libelle, QStringLiteral("Café"));
    ASSERT_TRUE(review[0].onServer);
    EXPECT_EQ(review[0].onServer->prix, 6.5); // what till B wrote, shown beside the refused write
    EXPECT_TRUE(review[0].reason.contains(QStringLiteral("modifiée sur un autre poste")))
        << review[0].reason.toStdString();
    EXPECT_EQ(review[1].journaled.write.line.libelle, QStringLiteral("Riz"));
    EXPECT_TRUE(review[1].reason.contains(QStringLiteral("Ce nom existe déjà")))
        << review[1].reason.toStdString();

    ServerConnection(*cluster).execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {shop});
}

// A journal row that does not read (another program wrote it, a damaged page) is set aside among
// the writes to review, which the user can only drop; the writes after it are still sent in order.
TEST_F(ShopJournalTest, AnUnreadableWriteIsSetAsideAndNeverHoldsBackTheOthers) {
    ConnectionPtr journal = openJournal(QStringLiteral("caisse-sud"));
    const Article sold = stockLine("Riz", -2, 1.5, SaleLine);
    std::vector<JournaledWrite> written;
    for (const char* key : {"cle-1", "cle-2", "cle-3", "cle-4"})
        written.push_back(
            ShopJournal::append(*journal, {LineWrite::Insert, sold, QString::fromUtf8(key)}, {}));
    const struct {
        const char* name;
        const char* line;
    } damages[] = {{"not JSON", "pas du json"}, {"a field missing", R"({"id": null, "libelle": "Riz"})"}};
    for (std::size_t i = 0; i < std::size(damages); ++i)
        journal->execute("UPDATE en_attente SET ligne = ? WHERE ordre = ?",
                         {QString::fromUtf8(damages[i].line), written[i * 2].order});
    const std::vector<JournaledWrite> pending = ShopJournal::pending(*journal);
    EXPECT_EQ(described(pending), described({written[1], written[3]}));
    EXPECT_EQ(ShopJournal::pendingCount(*journal), 2);
    const std::vector<WriteToReview> toReview = ShopJournal::toReview(*journal);
    ASSERT_EQ(toReview.size(), 2u);
    for (std::size_t i = 0; i < toReview.size(); ++i) {
        SCOPED_TRACE(damages[i].name);
        EXPECT_TRUE(toReview[i].unreadable);
        EXPECT_EQ(toReview[i].journaled.key, written[i * 2].key);
        EXPECT_TRUE(toReview[i].reason.startsWith(QStringLiteral("opération du journal illisible")))
            << toReview[i].reason.toStdString();
    }
    EXPECT_EQ(ShopJournal::waiting(*journal).toReview, 2);
}

// The same save made again on the till (its answer lost on the way to the window) once its line is
// deleted writes nothing: not in the copy, not in the journal (so nothing reaches the server),
// whether the insert and its deletion were already sent and confirmed or are both still waiting.
TEST_F(ShopJournalTest, TheSameSaveAgainAfterItsLineWasDeletedWritesNothing) {
    struct Case {
        const char* name;
        bool sent; // the insert and its deletion were sent and confirmed
        std::int64_t waitingAfter;
    };
    const Case cases[] = {{"sent and confirmed", true, 0}, {"both still waiting", false, 2}};
    int shop = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionPtr journal = openJournal(QStringLiteral("caisse-%1").arg(++shop));
        ShopJournal::markCopyFilled(*journal);
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const LineWrite save{LineWrite::Insert, stockLine("Sel", -2, 1, SaleLine), key};
        const WriteOutcome first = ShopJournal::writeOffline(*journal, save, {plain(SaleLine)});
        ASSERT_TRUE(first.written);
        std::int64_t id = *first.written->id;
        if (c.sent) {
            ShopJournal::confirm(*journal, key);
            ShopJournal::recordServerId(*journal, id, 7);
            id = 7;
        }
        LineWrite deletion{LineWrite::Delete, *first.written, std::nullopt};
        deletion.line.id = id;
        ShopJournal::writeOffline(*journal, deletion, {plain(SaleLine)});
        if (c.sent)
            for (const JournaledWrite& journaled : ShopJournal::pending(*journal))
                ShopJournal::confirm(*journal, journaled.key);

        const WriteOutcome again = ShopJournal::writeOffline(*journal, save, {plain(SaleLine)});
        EXPECT_FALSE(again.written);
        EXPECT_EQ(again.deletedSince, std::optional<std::int64_t>(id));
        ASSERT_EQ(again.changes.size(), 1u);
        EXPECT_TRUE(again.changes[0].ids.empty());
        EXPECT_TRUE(again.changes[0].rows.lines.empty());
        EXPECT_EQ(ShopJournal::pendingCount(*journal), c.waitingAfter);
        FetchParams all;
        EXPECT_TRUE(readArticles(*journal, buildFetchStatement(all)).lines.empty());
        EXPECT_EQ(ShopJournal::waiting(*journal).toReview, 0);
    }
}

// A first copy read piece by piece: the labels the server named first are the copy's labels until
// the copy is in; the copy then holds the lines read and this till's waiting line, the labels
// table is empty, and a copy short of a piece is refused, the copy left as it was.
TEST_F(ShopJournalTest, AFirstCopyReadInPiecesKnowsTheLabelsFirstAndKeepsTheWaitingLines) {
    ConnectionPtr journal = openJournal(QStringLiteral("premiere-copie"));
    const auto sorted = [](std::vector<QString> labels) {
        QStringList out(labels.begin(), labels.end());
        out.sort();
        return out;
    };
    ShopJournal::writeOffline(*journal, {LineWrite::Insert, stockLine("Sel", -1, 1, SaleLine), std::nullopt},
                              {});
    EXPECT_TRUE(ShopJournal::keepServerLabels(*journal, {"Riz", "Thé", "Sel"}));
    EXPECT_EQ(sorted(ShopJournal::labels(*journal)), QStringList({"Riz", "Sel", "Thé"}));

    std::vector<Article> read;
    for (int i = 1; i <= 5; ++i) {
        Article line = stockLine(i % 2 ? "Riz" : "Thé", 10 * i, 2, EntryLine);
        line.id = i;
        read.push_back(line);
    }
    ShopJournal::beginStagedCopy(*journal);
    ShopJournal::stageCopyPiece(*journal, {read.begin(), read.begin() + 3});
    EXPECT_THROW(ShopJournal::replaceCopyWithStaged(*journal, read.size(), 7), std::runtime_error);
    EXPECT_FALSE(ShopJournal::copyFilled(*journal));
    EXPECT_EQ(sorted(ShopJournal::labels(*journal)), QStringList({"Riz", "Sel", "Thé"}));
    // Read again from the start.
    ShopJournal::beginStagedCopy(*journal);
    ShopJournal::stageCopyPiece(*journal, {read.begin(), read.begin() + 3});
    ShopJournal::stageCopyPiece(*journal, {read.begin() + 3, read.end()});
    EXPECT_TRUE(ShopJournal::replaceCopyWithStaged(*journal, read.size(), 7));
    EXPECT_TRUE(ShopJournal::copyFilled(*journal));
    EXPECT_EQ(ShopJournal::serverPoint(*journal), 7);
    EXPECT_TRUE(ShopJournal::serverLabels(*journal).empty());
    EXPECT_EQ(sorted(ShopJournal::labels(*journal)), QStringList({"Riz", "Sel", "Thé"}));
    FetchParams all;
    all.shopId = QStringLiteral("shop");
    QStringList copied;
    for (const Article& line : SqliteStore(journal).fetch(all).lines)
        copied << QStringLiteral("%1=%2").arg(line.libelle).arg(line.quantite);
    copied.sort();
    EXPECT_EQ(copied, QStringList({"Riz=10", "Riz=30", "Riz=50", "Sel=-1", "Thé=20", "Thé=40"}));
    FetchParams articles = kArticles;
    QStringList sums;
    for (const Article& line : SqliteStore(journal).fetch(articles).lines)
        sums << QStringLiteral("%1=%2").arg(line.libelle).arg(line.quantite);
    sums.sort();
    EXPECT_EQ(sums, QStringList({"Riz=90", "Sel=-1", "Thé=60"}));
    // Filled: the server's labels are no longer kept apart.
    EXPECT_FALSE(ShopJournal::keepServerLabels(*journal, {"Café"}));
    EXPECT_TRUE(ShopJournal::serverLabels(*journal).empty());
}
