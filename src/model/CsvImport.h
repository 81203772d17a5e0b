#pragma once

#include "model/Article.h"
#include "model/CsvReading.h"

#include <QByteArray>
#include <QCoreApplication> // QT_TRANSLATE_NOOP
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// A CSV file brought into one list of a shop (its kind of line): which column goes to which
// field of a line (guessed, changed by the user), and each row read as the entry form reads what
// is typed, with why a row does not read.
class CsvImport final {
  public:
    enum Field { Label, Quantity, Price, Date, Minimum, FieldCount };
    static constexpr const char* kFieldNames[FieldCount] = {
        QT_TRANSLATE_NOOP("CsvImport", "Libellé"), QT_TRANSLATE_NOOP("CsvImport", "Quantité"),
        QT_TRANSLATE_NOOP("CsvImport", "Prix"), QT_TRANSLATE_NOOP("CsvImport", "Date"),
        QT_TRANSLATE_NOOP("CsvImport", "Minimum")};

    // Which column of the file each field takes (-1: none), and whether the first row names them.
    struct Mapping {
        std::array<int, FieldCount> columns{-1, -1, -1, -1, -1};
        bool header = false;
        bool operator==(const Mapping&) const = default;
    };

    // A row of the file as it will be written, or why it cannot be.
    struct Row {
        int line = 0;        // in the file, from 1
        qsizetype index = 0; // in table().rows
        std::optional<Article> article;
        QString problem;
        QString note; // a label written as the shop writes it, a new label
        // Each field's cell as the file gives it (trimmed), and which of them are refused.
        std::array<QString, FieldCount> cells;
        std::array<bool, FieldCount> refused{};
    };

    // What the shop holds that the rows are read against.
    struct KnownLabels {
        std::vector<QString> labels;       // every label of the shop, once each
        QSet<QString> inventoryIdentities; // labelIdentity of each of its inventory lines
    };

    // The file's bytes, for a list of lines of kind `type`.
    CsvImport(const QByteArray& bytes, std::int64_t type);

    const CsvReading::Table& table() const { return m_table; }
    std::int64_t type() const { return m_type; }
    int columnCount() const;
    // A column as the mapping's choices name it: its title in the first row, else "Colonne 3".
    QString columnName(int column) const;
    const Mapping& mapping() const { return m_mapping; }
    void setMapping(const Mapping& mapping) { m_mapping = mapping; }
    // The decimal mark of the prices: "," when any cell of the price column has one, else ".".
    QChar decimalMark() const;
    // The refused rows of `rows` as a table of the file's own form (its separator, its title row
    // when it has one, every cell as it was), UTF-8 with a byte-order mark: a file to correct and
    // bring in again.
    QByteArray refusedRowsFile(const std::vector<Row>& rows) const;
    // A SHA-256 of the bytes, to notice a file brought in twice.
    const QByteArray& fingerprint() const { return m_fingerprint; }

    // The mapping a first look at the rows gives: a first row of titles ("Libellé", "Quantité",
    // "Prix unitaire", "Qté", "Date", …, French or English, case and accents aside) names the
    // columns; otherwise the columns are told apart by what they hold (text, whole numbers,
    // decimals, dates).
    static Mapping guess(const CsvReading::Table& table);

    // Every row read with the mapping. `now`: the time of the import (a row without a date takes
    // it, a row of an earlier day that day at this time, as the form does; a day to come is
    // refused). A label the shop writes another way (case, accents, spaces) takes the shop's
    // way; two inventory lines of one label, in the file or with the shop's, are refused.
    std::vector<Row> readRows(const KnownLabels& shop, const LocalDateTime& now) const;

  private:
    CsvReading::Table m_table;
    std::int64_t m_type;
    Mapping m_mapping;
    QByteArray m_fingerprint;
};
