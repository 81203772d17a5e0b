/*
 * Checks the cells and lines written to CSV for a French spreadsheet: quoted texts, numbers with a
 * decimal comma and no thousands separator, day-first dates and lines ended by CR LF.
 */
#include "model/CsvFormat.h"

#include "support/TempSupportDir.h"

#include <cmath>

TEST(CsvFormatTest, CellsReadBackInAFrenchSpreadsheet) {
    // A leading "=", "+", "-" or "@" gets an apostrophe so that the cell is read as text and not
    // as a formula. Quoting comes after it, so "=1;2" has the apostrophe inside the quotes.
    const std::pair<const char*, const char*> texts[] = {
        {"Riz", "Riz"},
        {"Thé vert; bio", "\"Thé vert; bio\""},
        {"Lait \"entier\"", "\"Lait \"\"entier\"\"\""},
        {"deux\nlignes", "\"deux\nlignes\""},
        {"=SOMME(A1:A9)", "'=SOMME(A1:A9)"},
        {"+33 6", "'+33 6"},
        {"-5 kg", "'-5 kg"},
        {"@cmd", "'@cmd"},
        {"=1;2", "\"'=1;2\""},
        {"", ""},
    };
    for (const auto& [value, cell] : texts)
        EXPECT_EQ(Csv::text(QString::fromUtf8(value)), QString::fromUtf8(cell)) << value;
    const std::pair<double, const char*> numbers[] = {
        {12.5, "12,5"}, {1500.0, "1500"}, {-3.0, "-3"}, {0.1, "0,1"}, {1234567.25, "1234567,25"}};
    for (const auto& [value, cell] : numbers)
        EXPECT_EQ(Csv::decimal(value), QString::fromLatin1(cell)) << value;
    // Amounts as the screens round them, never the binary noise of a product.
    const std::pair<double, const char*> amounts[] = {
        {-3 * 0.2, "-0,6"}, {124691356.88999999, "124691356,89"}, {1500.0, "1500"}, {2.0005, "2,001"},
        {-0.0001, "0"},     {1234567.125, "1234567,125"}};
    for (const auto& [value, cell] : amounts)
        EXPECT_EQ(Csv::amount(value), QString::fromLatin1(cell)) << value;
    EXPECT_EQ(Csv::date(*LocalDateTime::fromParts(2024, 5, 7, 23, 59, 0)), "07/05/2024");
    // An empty last cell still leaves its separator, which keeps the column count.
    EXPECT_EQ(Csv::line({"a", "b", ""}), "a;b;\r\n");
}
