/*
 * Checks an article's map form, the texts of its dates and the sign its quantity is shown with.
 * The map is an ordered list of key and value pairs, so the test reads values by position once it
 * has compared the keys.
 */
#include "model/Article.h"

#include <gtest/gtest.h>

TEST(ArticleTest, MapFormHasTheSevenKeysInOrder) {
    Article article = blankArticle();
    article.libelle = "Riz";
    article.quantite = -5;
    article.prix = 12.5;
    article.date = *LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22, 123456);
    article.type = SaleLine;
    const ArticleMap map = article.toMap();
    QStringList keys;
    for (const auto& entry : map)
        keys << entry.first;
    EXPECT_EQ(keys, QStringList({"id", "libelle", "quantite", "prix", "date", "type", "quantite_minimale"}));
    // A blank article has no id yet, and its key stays in the map with a null value.
    EXPECT_TRUE(map[0].second.isNull());
    EXPECT_EQ(map[4].second.toString(), QStringLiteral("2024-05-17T14:03:22.123456"));
    EXPECT_EQ(map[1].second.toString(), QStringLiteral("Riz"));
    EXPECT_EQ(map[2].second.toLongLong(), -5);
    EXPECT_EQ(map[3].second.toDouble(), 12.5);
    EXPECT_EQ(map[5].second.toLongLong(), SaleLine);
    EXPECT_EQ(map[6].second.toLongLong(), 0);
}

TEST(ArticleTest, DateTextsRoundTripToTheMicrosecond) {
    const struct {
        LocalDateTime date;
        const char* text;
    } cases[] = {
        {*LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22, 123000), "2024-05-17T14:03:22.123"},
        {*LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22, 123456), "2024-05-17T14:03:22.123456"},
        {*LocalDateTime::fromParts(2000, 2, 29, 0, 0, 0, 1), "2000-02-29T00:00:00.000001"},
        {*LocalDateTime::fromParts(1969, 12, 31, 23, 59, 59, 0), "1969-12-31T23:59:59.000"},
    };
    // The text has three decimals when the microseconds are whole milliseconds (123000 gives
    // ".123", 0 gives ".000") and six otherwise (1 gives ".000001"). Both lengths must parse back
    // to the same date.
    for (const auto& c : cases) {
        EXPECT_EQ(c.date.toIsoText(), QString::fromLatin1(c.text));
        EXPECT_EQ(LocalDateTime::parseIso(QString::fromLatin1(c.text)), c.date);
    }
    // A space may stand for the "T", and a fraction is read by its place: ".5" is 500000
    // microseconds.
    EXPECT_EQ(LocalDateTime::parseIso(QStringLiteral("2024-05-17 14:03:22.5")),
              LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22, 500000));
    EXPECT_EQ(LocalDateTime::parseIso(QStringLiteral("2024-05-17")), LocalDateTime::fromParts(2024, 5, 17));
    for (const char* bad :
         {"", "hier", "2024-13-01", "2024-02-30T00:00", "2024-05-17T25:00", "2024-05-17T10:00:00x"})
        EXPECT_FALSE(LocalDateTime::parseIso(QString::fromLatin1(bad))) << bad;
}

TEST(ArticleTest, ShownQuantityNegatesSalesExceptTheSmallestNumber) {
    // INT64_MIN has no positive counterpart in 64 bits, and negating it would overflow, so it is
    // shown as stored. INT64_MAX negates without trouble.
    const struct {
        std::int64_t stored;
        bool sale;
        std::int64_t shown;
    } cases[] = {{-5, true, 5},
                 {5, false, 5},
                 {-5, false, -5},
                 {INT64_MIN, true, INT64_MIN},
                 {INT64_MAX, true, -INT64_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(shownQuantity(c.stored, c.sale), c.shown) << c.stored;
}
