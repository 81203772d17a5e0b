#include "db/ShopJournal.h"

#include "db/ConnectionFactory.h"
#include "support/ShopLists.h"
#include "support/TempSupportDir.h"

#include <gtest/gtest.h>

// The rules of a till's copy of a server shop and its journal, each a table of cases: the copy's
// lines and the waiting writes before, what the server gives, and the copy's lines and the writes
// still waiting after. They pin the state right after each step (the sync's own tests see the end
// state, which a later read of the server puts right).
namespace {
using Kind = LineWrite::Kind;

// A line's id, as the cases write them: the server's ids are small, "offline(n)" is the id of the
// line saved offline as the journal's write n (each case has a journal of its own, numbered from 1).
constexpr std::int64_t offline(std::int64_t write) {
    return ShopJournal::kOfflineIdBase + write;
}

QString idText(std::optional<std::int64_t> id) {
    if (!id)
        return QStringLiteral("-");
    return ShopJournal::isOfflineId(id) ? QStringLiteral("o%1").arg(*id - ShopJournal::kOfflineIdBase)
                                        : QString::number(*id);
}

// A line as the server or the copy holds it.
struct Line {
    std::int64_t id;
    const char* label;
    std::int64_t quantity;
};

Article article(const Line& line) {
    Article made = stockLine(QString::fromUtf8(line.label), line.quantity, 1.0, PurchaseLine);
    made.id = line.id;
    return made;
}

std::vector<Article> articles(const std::vector<Line>& lines) {
    std::vector<Article> made;
    for (const Line& line : lines)
        made.push_back(article(line));
    return made;
}

// One step the till takes before the server gives anything: a write made offline (`id`: the line
// changed or deleted), or the server's answer to the journal's write `id` (`serverId`: the id the
// server gave a line saved offline).
struct Step {
    enum Op { Insert, Update, Delete, Confirm, Refuse } op;
    std::int64_t id = 0;
    const char* label = "";
    std::int64_t quantity = 0;
    const char* key = nullptr; // an insert's save key
    std::int64_t serverId = 0;
};

// The till's state before: the copy as the server last gave it whole (none yet when not
// `filled`), then the steps.
struct Before {
    bool filled = true;
    std::vector<Line> copy;
    std::vector<Step> steps;
};

class ShopJournalRulesTest : public TempSupportDir {
  protected:
    void TearDown() override {
        ConnectionFactory::instance().closeAll();
        TempSupportDir::TearDown();
    }

    // A journal of its own for each case, in the state `before` says.
    ConnectionPtr prepared(const Before& before) {
        ConnectionPtr journal =
            ShopJournal::open(ShopJournal::filePath(QStringLiteral("regle-%1").arg(++m_cases)));
        if (before.filled) {
            EXPECT_TRUE(ShopJournal::replaceCopy(*journal, articles(before.copy), 1));
        }
        for (const Step& step : before.steps)
            take(*journal, step);
        return journal;
    }

    static void take(Connection& journal, const Step& step) {
        if (step.op == Step::Insert || step.op == Step::Update || step.op == Step::Delete) {
            Article line = stockLine(QString::fromUtf8(step.label), step.quantity, 1.0, PurchaseLine);
            if (step.op != Step::Insert)
                line.id = step.id;
            const Kind kind = step.op == Step::Insert   ? LineWrite::Insert
                              : step.op == Step::Update ? LineWrite::Update
                                                        : LineWrite::Delete;
            const std::optional<QString> key =
                step.key ? std::optional(QString::fromUtf8(step.key)) : std::nullopt;
            ShopJournal::writeOffline(journal, {kind, line, key}, {});
            return;
        }
        for (const JournaledWrite& journaled : ShopJournal::pending(journal)) {
            if (journaled.order != step.id)
                continue;
            if (step.op == Step::Refuse) {
                ShopJournal::setAside(journal, {journaled, std::nullopt, QStringLiteral("refusée")});
                return;
            }
            // As the sender records an answer: the write confirmed, then the server's id.
            ShopJournal::confirm(journal, journaled.key);
            if (step.serverId)
                ShopJournal::recordServerId(journal, *journaled.write.line.id, step.serverId);
            return;
        }
        ADD_FAILURE() << "no waiting write " << step.id;
    }

    // The copy's lines ("id label=quantity", sorted; "o1" for offline(1)).
    static QStringList copied(Connection& journal) {
        QStringList lines;
        for (const Article& line : readArticles(journal, buildFetchStatement(FetchParams{})).lines)
            lines << QStringLiteral("%1 %2=%3").arg(idText(line.id), line.libelle).arg(line.quantite);
        lines.sort();
        return lines;
    }

    // The waiting writes, in order ("kind id label=quantity, before label=quantity").
    static QStringList waitingWrites(Connection& journal) {
        static const char* kinds[] = {"insert", "update", "delete"};
        QStringList writes;
        for (const JournaledWrite& journaled : ShopJournal::pending(journal)) {
            QString text = QStringLiteral("%1 %2").arg(QString::fromUtf8(kinds[journaled.write.kind]),
                                                       idText(journaled.write.line.id));
            if (journaled.write.kind != LineWrite::Delete)
                text += QStringLiteral(" %1=%2")
                            .arg(journaled.write.line.libelle)
                            .arg(journaled.write.line.quantite);
            if (journaled.before)
                text += QStringLiteral(", before %1=%2")
                            .arg(journaled.before->libelle)
                            .arg(journaled.before->quantite);
            writes << text;
        }
        return writes;
    }

  private:
    int m_cases = 0;
};

const std::vector<Line> kShop = {{1, "Sel", 5}, {2, "Thé", 3}};
} // namespace

// The lines the copy keeps as the till wrote them, by every id the copy or the server may name
// them: those of the waiting writes (the line changed and the line as it was), none once the
// server answered.
TEST_F(ShopJournalRulesTest, HeldBackAreTheLinesOfTheWaitingWritesByEveryId) {
    struct Case {
        const char* name;
        Before before;
        QStringList held;
    };
    const Case cases[] = {
        {"nothing waiting", {true, kShop, {}}, {}},
        {"an insert typed offline", {true, kShop, {{Step::Insert, 0, "Riz", 3}}}, {"o1"}},
        {"a change not yet sent", {true, kShop, {{Step::Update, 1, "Sel", 6}}}, {"1"}},
        {"a deletion not yet sent", {true, kShop, {{Step::Delete, 2}}}, {"2"}},
        {"a change confirmed", {true, kShop, {{Step::Update, 1, "Sel", 6}, {Step::Confirm, 1}}}, {}},
        {"a change refused", {true, kShop, {{Step::Update, 1, "Sel", 6}, {Step::Refuse, 1}}}, {}},
        {"a relabelled line, under its one id",
         {true, kShop, {{Step::Update, 1, "Sel fin", 5}, {Step::Update, 2, "Thé vert", 3}}},
         {"1", "2"}},
        {"a line saved offline, taken by the server, changed again by its offline id: the copy's id",
         {true,
          kShop,
          {{Step::Insert, 0, "Riz", 3},
           {Step::Confirm, 1, "", 0, nullptr, 9},
           {Step::Update, offline(1), "Riz", 4}}},
         {"9"}},
        {"a change of a line saved offline, made before the server named it: both ids",
         {true,
          kShop,
          {{Step::Insert, 0, "Riz", 3},
           {Step::Update, offline(1), "Riz", 4},
           {Step::Confirm, 1, "", 0, nullptr, 9}}},
         {"9", "o1"}},
        {"a line saved offline, taken by the server, deleted by its server id",
         {true,
          kShop,
          {{Step::Insert, 0, "Riz", 3}, {Step::Confirm, 1, "", 0, nullptr, 9}, {Step::Delete, 9}}},
         {"9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionPtr journal = prepared(c.before);
        QStringList held;
        for (const std::int64_t id : ShopJournal::heldBack(*journal))
            held << idText(id);
        held.sort();
        EXPECT_EQ(held, c.held);
    }
}

// A write made offline is journaled (with the line as it was) and made in the copy at once; a
// write of a line the copy does not hold, or the same save again, journals nothing more.
TEST_F(ShopJournalRulesTest, AWriteMadeOfflineIsJournaledAndMadeInTheCopy) {
    struct Case {
        const char* name;
        Before before;
        QStringList copy;
        QStringList waiting;
    };
    const Case cases[] = {
        {"an insert takes an offline id",
         {true, kShop, {{Step::Insert, 0, "Riz", 3}}},
         {"1 Sel=5", "2 Thé=3", "o1 Riz=3"},
         {"insert o1 Riz=3"}},
        {"an insert before the first copy",
         {false, {}, {{Step::Insert, 0, "Riz", 3}}},
         {"o1 Riz=3"},
         {"insert o1 Riz=3"}},
        {"a change keeps the line as it was",
         {true, kShop, {{Step::Update, 1, "Sel", 6}}},
         {"1 Sel=6", "2 Thé=3"},
         {"update 1 Sel=6, before Sel=5"}},
        {"a deletion keeps the line as it was",
         {true, kShop, {{Step::Delete, 2}}},
         {"1 Sel=5"},
         {"delete 2, before Thé=3"}},
        {"a change of a line the copy does not hold",
         {true, kShop, {{Step::Update, 42, "Sel", 6}}},
         {"1 Sel=5", "2 Thé=3"},
         {}},
        {"a deletion of a line the copy does not hold",
         {true, kShop, {{Step::Delete, 42}}},
         {"1 Sel=5", "2 Thé=3"},
         {}},
        {"the same save twice",
         {true, kShop, {{Step::Insert, 0, "Riz", 3, "cle-riz"}, {Step::Insert, 0, "Riz", 3, "cle-riz"}}},
         {"1 Sel=5", "2 Thé=3", "o1 Riz=3"},
         {"insert o1 Riz=3"}},
        {"the same save again once the server took it",
         {true,
          kShop,
          {{Step::Insert, 0, "Riz", 3, "cle-riz"},
           {Step::Confirm, 1, "", 0, nullptr, 9},
           {Step::Insert, 0, "Riz", 3, "cle-riz"}}},
         {"1 Sel=5", "2 Thé=3", "9 Riz=3"},
         {}},
        {"a line saved offline changed by its offline id once the server named it",
         {true,
          kShop,
          {{Step::Insert, 0, "Riz", 3},
           {Step::Confirm, 1, "", 0, nullptr, 9},
           {Step::Update, offline(1), "Riz", 4}}},
         {"1 Sel=5", "2 Thé=3", "9 Riz=4"},
         {"update 9 Riz=4, before Riz=3"}},
        {"a line saved offline deleted while its insert waits",
         {true, kShop, {{Step::Insert, 0, "Riz", 3}, {Step::Delete, offline(1)}}},
         {"1 Sel=5", "2 Thé=3"},
         {"insert o1 Riz=3", "delete o1, before Riz=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionPtr journal = prepared(c.before);
        EXPECT_EQ(copied(*journal), c.copy);
        EXPECT_EQ(waitingWrites(*journal), c.waiting);
    }
}

// The server's answer to a write: confirmed, it leaves the journal, a line saved offline taking the
// server's id (never twice in the copy, when the copy holds the server's line already); refused, it
// leaves the journal for those to review, and a line saved offline leaves the copy.
TEST_F(ShopJournalRulesTest, TheServersAnswerLeavesTheJournalAndNamesTheLine) {
    struct Case {
        const char* name;
        Before before;
        Step answer;
        QStringList copy;
        std::int64_t toReview;
    };
    const Case cases[] = {
        {"an insert taken",
         {true, kShop, {{Step::Insert, 0, "Riz", 3}}},
         {Step::Confirm, 1, "", 0, nullptr, 9},
         {"1 Sel=5", "2 Thé=3", "9 Riz=3"},
         0},
        {"an insert taken, the server's line in the copy already",
         {true, {{1, "Sel", 5}, {9, "Riz", 3}}, {{Step::Insert, 0, "Riz", 3}}},
         {Step::Confirm, 1, "", 0, nullptr, 9},
         {"1 Sel=5", "9 Riz=3"},
         0},
        {"a change taken",
         {true, kShop, {{Step::Update, 1, "Sel", 6}}},
         {Step::Confirm, 1},
         {"1 Sel=6", "2 Thé=3"},
         0},
        {"an insert refused",
         {true, kShop, {{Step::Insert, 0, "Riz", 3}}},
         {Step::Refuse, 1},
         {"1 Sel=5", "2 Thé=3"},
         1},
        {"a change refused, until the server's line is read",
         {true, kShop, {{Step::Update, 1, "Sel", 6}}},
         {Step::Refuse, 1},
         {"1 Sel=6", "2 Thé=3"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionPtr journal = prepared(c.before);
        take(*journal, c.answer);
        EXPECT_EQ(copied(*journal), c.copy);
        EXPECT_EQ(ShopJournal::pendingCount(*journal), 0);
        EXPECT_EQ(ShopJournal::waiting(*journal).toReview, c.toReview);
    }
}

// The whole shop read from the server replaces the copy, but for the lines the waiting writes hold
// back; at once (replaceCopy) or put in piece by piece first (replaceCopyWithStaged).
TEST_F(ShopJournalRulesTest, AWholeCopyKeepsTheLinesHeldBack) {
    struct Case {
        const char* name;
        Before before;
        std::vector<Line> server;
        QStringList copy;
        std::int64_t waiting;
    };
    const Case cases[] = {
        {"a line typed offline survives a first copy that does not hold it yet",
         {false, {}, {{Step::Insert, 0, "Riz", 3}}},
         kShop,
         {"1 Sel=5", "2 Thé=3", "o1 Riz=3"},
         1},
        {"a line typed offline survives a copy that does not hold it yet",
         {true, kShop, {{Step::Insert, 0, "Riz", 3}}},
         kShop,
         {"1 Sel=5", "2 Thé=3", "o1 Riz=3"},
         1},
        {"a change not yet sent is not overwritten by the server's older version",
         {true, kShop, {{Step::Update, 1, "Sel", 6}}},
         kShop,
         {"1 Sel=6", "2 Thé=3"},
         1},
        {"a deletion not yet sent is not brought back",
         {true, kShop, {{Step::Delete, 2}}},
         kShop,
         {"1 Sel=5"},
         1},
        {"once the change is confirmed, the server's version wins",
         {true, kShop, {{Step::Update, 1, "Sel", 6}, {Step::Confirm, 1}}},
         {{1, "Sel", 7}, {2, "Thé", 3}},
         {"1 Sel=7", "2 Thé=3"},
         0},
        {"once the change is refused, the server's version wins",
         {true, kShop, {{Step::Update, 1, "Sel", 6}, {Step::Refuse, 1}}},
         kShop,
         {"1 Sel=5", "2 Thé=3"},
         0},
        {"a line deleted on the server and not touched here goes",
         {true, kShop, {}},
         {{1, "Sel", 5}},
         {"1 Sel=5"},
         0},
        {"a line changed on the server and not here takes the server's version",
         {true, kShop, {{Step::Update, 1, "Sel", 6}}},
         {{1, "Sel", 5}, {2, "Thé", 8}, {3, "Café", 1}},
         {"1 Sel=6", "2 Thé=8", "3 Café=1"},
         1},
        {"a line the server gave an id to is not doubled",
         {true, kShop, {{Step::Insert, 0, "Riz", 3}, {Step::Confirm, 1, "", 0, nullptr, 9}}},
         {{1, "Sel", 5}, {2, "Thé", 3}, {9, "Riz", 3}},
         {"1 Sel=5", "2 Thé=3", "9 Riz=3"},
         0},
        {"a change of a line typed offline, made before the server named it, is kept under the server's id",
         {true,
          kShop,
          {{Step::Insert, 0, "Riz", 3},
           {Step::Update, offline(1), "Riz", 4},
           {Step::Confirm, 1, "", 0, nullptr, 9}}},
         {{1, "Sel", 5}, {2, "Thé", 3}, {9, "Riz", 3}},
         {"1 Sel=5", "2 Thé=3", "9 Riz=4"},
         1},
        {"a line the server gave an id to, changed again by its offline id, keeps the change once",
         {true,
          kShop,
          {{Step::Insert, 0, "Riz", 3},
           {Step::Confirm, 1, "", 0, nullptr, 9},
           {Step::Update, offline(1), "Riz", 4}}},
         {{1, "Sel", 5}, {2, "Thé", 3}, {9, "Riz", 3}},
         {"1 Sel=5", "2 Thé=3", "9 Riz=4"},
         1},
    };
    for (const bool staged : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (staged ? " (in pieces)" : " (at once)"));
            ConnectionPtr journal = prepared(c.before);
            const std::vector<Article> lines = articles(c.server);
            if (staged) {
                ShopJournal::beginStagedCopy(*journal);
                const auto half = lines.begin() + static_cast<std::ptrdiff_t>(lines.size() / 2);
                ShopJournal::stageCopyPiece(*journal, {lines.begin(), half});
                ShopJournal::stageCopyPiece(*journal, {half, lines.end()});
                EXPECT_TRUE(ShopJournal::replaceCopyWithStaged(*journal, lines.size(), 5));
            } else {
                EXPECT_TRUE(ShopJournal::replaceCopy(*journal, lines, 5));
            }
            EXPECT_EQ(copied(*journal), c.copy);
            EXPECT_EQ(ShopJournal::pendingCount(*journal), c.waiting);
            EXPECT_TRUE(ShopJournal::copyFilled(*journal));
            EXPECT_EQ(ShopJournal::serverPoint(*journal), 5);
        }
}

// What the server changed since the copy's point (its deletions, its lines as it holds them) goes
// into the copy, but for the lines held back; none before the copy was first read whole.
TEST_F(ShopJournalRulesTest, TheServersChangesGoIntoTheCopyButForTheLinesHeldBack) {
    struct Case {
        const char* name;
        Before before;
        std::vector<std::int64_t> deleted;
        std::vector<Line> lines;
        QStringList copy;
        std::int64_t waiting;
        bool taken = true;
    };
    const Case cases[] = {
        {"a line deleted on the server and not touched here goes",
         {true, kShop, {}},
         {2},
         {},
         {"1 Sel=5"},
         0},
        {"a line deleted on the server and changed here stays as the till wrote it",
         {true, kShop, {{Step::Update, 2, "Thé", 4}}},
         {2},
         {},
         {"1 Sel=5", "2 Thé=4"},
         1},
        {"a line changed on the server and not here takes its version",
         {true, kShop, {}},
         {},
         {{1, "Sel", 9}},
         {"1 Sel=9", "2 Thé=3"},
         0},
        {"a change not yet sent is not overwritten by the server's older version",
         {true, kShop, {{Step::Update, 1, "Sel", 6}}},
         {},
         {{1, "Sel", 5}},
         {"1 Sel=6", "2 Thé=3"},
         1},
        {"a deletion not yet sent is not brought back",
         {true, kShop, {{Step::Delete, 2}}},
         {},
         {{2, "Thé", 3}},
         {"1 Sel=5"},
         1},
        {"a line another till made comes in",
         {true, kShop, {}},
         {},
         {{3, "Café", 1}},
         {"1 Sel=5", "2 Thé=3", "3 Café=1"},
         0},
        {"once the change is confirmed, the server's version wins",
         {true, kShop, {{Step::Update, 1, "Sel", 6}, {Step::Confirm, 1}}},
         {},
         {{1, "Sel", 7}},
         {"1 Sel=7", "2 Thé=3"},
         0},
        {"a line the server gave an id to is not doubled",
         {true, kShop, {{Step::Insert, 0, "Riz", 3}, {Step::Confirm, 1, "", 0, nullptr, 9}}},
         {},
         {{9, "Riz", 3}},
         {"1 Sel=5", "2 Thé=3", "9 Riz=3"},
         0},
        {"a line typed offline stays while another till's deletions come in",
         {true, kShop, {{Step::Insert, 0, "Riz", 3}}},
         {1},
         {},
         {"2 Thé=3", "o1 Riz=3"},
         1},
        {"before the first copy, nothing is taken",
         {false, {}, {{Step::Insert, 0, "Riz", 3}}},
         {},
         {{1, "Sel", 5}},
         {"o1 Riz=3"},
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionPtr journal = prepared(c.before);
        EXPECT_EQ(ShopJournal::takeServerChanges(*journal, c.deleted, articles(c.lines), 8), c.taken);
        EXPECT_EQ(copied(*journal), c.copy);
        EXPECT_EQ(ShopJournal::pendingCount(*journal), c.waiting);
        EXPECT_EQ(ShopJournal::serverPoint(*journal),
                  c.taken ? std::optional<std::int64_t>(8) : std::optional<std::int64_t>());
    }
}

// The lines the server announced, read again: those it still holds take its version, the others
// leave the copy, but for the lines held back.
TEST_F(ShopJournalRulesTest, TheAnnouncedLinesFollowTheServerButForTheLinesHeldBack) {
    struct Case {
        const char* name;
        Before before;
        std::vector<std::int64_t> ids;
        std::vector<Line> lines; // those of `ids` the server still holds
        QStringList copy;
        std::int64_t waiting;
    };
    const Case cases[] = {
        {"a line changed on the server", {true, kShop, {}}, {1}, {{1, "Sel", 9}}, {"1 Sel=9", "2 Thé=3"}, 0},
        {"a line the server no longer holds goes", {true, kShop, {}}, {2}, {}, {"1 Sel=5"}, 0},
        {"a line another till made comes in",
         {true, kShop, {}},
         {3},
         {{3, "Café", 1}},
         {"1 Sel=5", "2 Thé=3", "3 Café=1"},
         0},
        {"a change not yet sent is not overwritten",
         {true, kShop, {{Step::Update, 1, "Sel", 6}}},
         {1, 2},
         {{1, "Sel", 9}, {2, "Thé", 4}},
         {"1 Sel=6", "2 Thé=4"},
         1},
        {"a change not yet sent of a line the server no longer holds stays",
         {true, kShop, {{Step::Update, 2, "Thé", 4}}},
         {2},
         {},
         {"1 Sel=5", "2 Thé=4"},
         1},
        {"a deletion not yet sent is not brought back",
         {true, kShop, {{Step::Delete, 2}}},
         {2},
         {{2, "Thé", 3}},
         {"1 Sel=5"},
         1},
        {"once the change is confirmed, the server's version wins",
         {true, kShop, {{Step::Update, 1, "Sel", 6}, {Step::Confirm, 1}}},
         {1},
         {{1, "Sel", 7}},
         {"1 Sel=7", "2 Thé=3"},
         0},
        {"a line the server gave an id to is not doubled",
         {true, kShop, {{Step::Insert, 0, "Riz", 3}, {Step::Confirm, 1, "", 0, nullptr, 9}}},
         {9},
         {{9, "Riz", 3}},
         {"1 Sel=5", "2 Thé=3", "9 Riz=3"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionPtr journal = prepared(c.before);
        EXPECT_TRUE(ShopJournal::followServerLines(*journal, c.ids, articles(c.lines)));
        EXPECT_EQ(copied(*journal), c.copy);
        EXPECT_EQ(ShopJournal::pendingCount(*journal), c.waiting);
    }
}
