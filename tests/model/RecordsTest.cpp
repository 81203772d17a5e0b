/*
 * Checks how the company record is read from stored JSON and written back, and what a shop says of
 * itself. Most rows of the first test go through fromJsonText and then toJsonText, so they show
 * the form that is written whatever the form that was read. The others hold a wrong type or broken
 * JSON and must throw.
 */
#include "model/Entreprise.h"

#include <gtest/gtest.h>

TEST(RecordsTest, ReadAndWriteTheStoredText) {
    struct Case {
        const char* stored;
        const char* written; // nullptr: the read fails
    };
    // Missing and null fields are read as empty, keys come out in a fixed order, and an unknown
    // key such as "entreprise" is dropped on writing. An empty "serveur" is left out instead of
    // being written as "".
    const Case cases[] = {
        {"{}", R"({"boutiques":[],"selectedBoutiqueId":""})"},
        {R"({"boutiques":null,"selectedBoutiqueId":null})", R"({"boutiques":[],"selectedBoutiqueId":""})"},
        {R"({"selectedBoutiqueId":"b","boutiques":[{"ville":"Lyon","id":"b","nom":"Centre"}]})",
         R"({"boutiques":[{"id":"b","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":"b"})"},
        {R"({"boutiques":[{"id":"b","nom":"Centre"}],"entreprise":"SARL"})",
         R"({"boutiques":[{"id":"b","nom":"Centre","ville":""}],"selectedBoutiqueId":""})"},
        {R"({"boutiques":[{"id":"é","nom":"Crème \"brûlée\"\\","ville":"Zürich\n"}]})",
         R"({"boutiques":[{"id":"é","nom":"Crème \"brûlée\"\\","ville":"Zürich\n"}],"selectedBoutiqueId":""})"},
        // A server shop keeps its connection string; a local one never gets the key.
        {R"({"boutiques":[{"id":"c","nom":"Caisse","ville":"Brest","serveur":"host=srv dbname=stock user=caisse"}]})",
         R"({"boutiques":[{"id":"c","nom":"Caisse","ville":"Brest","serveur":"host=srv dbname=stock user=caisse"}],"selectedBoutiqueId":""})"},
        {R"({"boutiques":[{"id":"c","nom":"Caisse","ville":"Brest","serveur":null}]})",
         R"({"boutiques":[{"id":"c","nom":"Caisse","ville":"Brest"}],"selectedBoutiqueId":""})"},
        {R"({"boutiques":[{"id":"c","serveur":5}]})", nullptr},
        {R"({"selectedBoutiqueId":1})", nullptr},
        {R"({"boutiques":{}})", nullptr},
        {R"({"boutiques":[1]})", nullptr},
        {R"({"boutiques":[{"nom":2}]})", nullptr},
        {R"([])", nullptr},
        {R"(not json)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.written) {
            EXPECT_EQ(Entreprise::fromJsonText(QString::fromUtf8(c.stored)).toJsonText(),
                      QString::fromUtf8(c.written));
        } else {
            // Any std::exception will do, since a parse error and a wrong type need not throw the
            // same class.
            EXPECT_THROW(Entreprise::fromJsonText(QString::fromUtf8(c.stored)), std::exception);
        }
    }
}

TEST(RecordsTest, NoSelectionIsWrittenAsNull) {
    // A record built in code starts with no selection, written as null. One read from text with
    // the key missing or null gets "" instead, as the first test shows.
    Entreprise entreprise;
    entreprise.boutiques = {defaultBoutique()};
    EXPECT_EQ(
        entreprise.toJsonText(),
        QStringLiteral(
            R"({"boutiques":[{"id":"articles","nom":"Main","ville":"Default"}],"selectedBoutiqueId":null})"));
}

TEST(RecordsTest, ShopTextFormAndLinkTest) {
    const Boutique shop{"b1", "Centre", "Lyon"};
    EXPECT_EQ(shop.toString(), QStringLiteral("Boutique(id: b1, nom: Centre, ville: Lyon)"));
    EXPECT_FALSE(shop.isWebLink());
    // The extra parentheses are needed: the preprocessor would take the commas inside the braces
    // as separating macro arguments.
    EXPECT_TRUE((Boutique{"https://example.org", "Site", "Site WEB"}.isWebLink()));
}
