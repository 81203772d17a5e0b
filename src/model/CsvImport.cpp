#include "model/CsvImport.h"

#include "model/CsvFormat.h"
#include "model/LabelFolding.h"
#include "model/NumberReading.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {
QString importText(const char* source) {
    return QCoreApplication::translate("CsvImport", source);
}

// The titles a first row may give each field, folded (see labelIdentity).
const std::array<QStringList, CsvImport::FieldCount>& knownTitles() {
    // A list's position is its Field value, so the order must follow the enum. Whole titles are
    // compared with labelIdentity's result: a new entry has to be written in that folded form, or
    // it never matches.
    static const std::array<QStringList, CsvImport::FieldCount> titles{
        QStringList{"libelle", "label", "article", "designation", "produit", "nom", "description", "item"},
        QStringList{"quantite", "quantity", "qte", "qty", "nombre", "quantitevendue"},
        QStringList{"prix", "price", "prixunitaire", "pu", "tarif", "unitprice", "prixdevente", "prixdachat"},
        QStringList{"date", "jour", "day"},
        QStringList{"minimum", "quantiteminimale", "min", "seuil", "stockminimum", "qteminimale",
                    "minimumquantity", "quantite_minimale"}};
    return titles;
}

int fieldOfTitle(const QString& title) {
    const QString folded = labelIdentity(title);
    for (int field = 0; field < CsvImport::FieldCount; ++field)
        if (knownTitles()[static_cast<std::size_t>(field)].contains(folded))
            return field;
    return -1;
}

QString withoutSpaces(QString value) {
    value.remove(QLatin1Char(' '));
    value.remove(QChar(0x00A0));
    value.remove(QChar(0x202F));
    return value;
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Digits with an optional sign, a point among or before them: [+-]?(\d+\.?\d*|\.\d+) (toDouble
// alone would take "1e5" or "inf").
bool isPlainDecimal(QStringView value) {
    qsizetype at = 0;
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < value.size() && isDigit(value[at]))
            ++at;
        return at - from;
    };
    if (at < value.size() && (value[at] == u'+' || value[at] == u'-'))
        ++at;
    const qsizetype whole = digits();
    qsizetype fraction = 0;
    if (at < value.size() && value[at] == u'.') {
        ++at;
        fraction = digits();
    }
    return at == value.size() && (whole > 0 || fraction > 0);
}

// A price with a known decimal mark: the other mark is refused (never a grouping of thousands).
std::optional<double> readDecimal(const QString& cell, QChar mark) {
    QString value = withoutSpaces(cell.trimmed());
    if (value.isEmpty())
        return 0.0;
    const QChar other = mark == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    if (value.contains(other))
        return std::nullopt;
    value.replace(mark, QLatin1Char('.'));
    if (!isPlainDecimal(value))
        return std::nullopt;
    bool ok = false;
    const double read = value.toDouble(&ok);
    if (!ok || !std::isfinite(read) || std::abs(read) > kPriceLimit)
        return std::nullopt;
    return read;
}

// The parts of d/m/yyyy or d/m/yy (d and m of one or two digits, "/", "." or "-" after each), maybe
// followed by a time h:mm or h:mm:ss after a space or a "T".
struct FrenchDate {
    int day = 0, month = 0, year = 0, yearDigits = 0;
    std::optional<int> hour;
    int minute = 0, second = 0;
};

std::optional<FrenchDate> readFrenchDate(QStringView value) {
    qsizetype at = 0;
    // A number of `fewest` to `most` digits, and how many it had.
    const auto number = [&](int fewest, int most) -> std::optional<std::pair<int, int>> {
        int read = 0, count = 0;
        while (at < value.size() && count < most && isDigit(value[at])) {
            read = read * 10 + (value[at].unicode() - u'0');
            ++at;
            ++count;
        }
        if (count < fewest || (at < value.size() && isDigit(value[at])))
            return std::nullopt;
        return std::pair{read, count};
    };
    const auto separator = [&](QStringView among) {
        if (at >= value.size() || !among.contains(value[at]))
            return false;
        ++at;
        return true;
    };
    FrenchDate date;
    const auto day = number(1, 2);
    if (!day || !separator(u"/.-"))
        return std::nullopt;
    const auto month = number(1, 2);
    if (!month || !separator(u"/.-"))
        return std::nullopt;
    const auto year = number(2, 4);
    if (!year || year->second == 3)
        return std::nullopt;
    date.day = day->first;
    date.month = month->first;
    date.year = year->first;
    date.yearDigits = year->second;
    if (at == value.size())
        return date;
    if (!separator(u" T"))
        return std::nullopt;
    const auto hour = number(1, 2);
    if (!hour || !separator(u":"))
        return std::nullopt;
    const auto minute = number(2, 2);
    if (!minute)
        return std::nullopt;
    date.hour = hour->first;
    date.minute = minute->first;
    if (at < value.size()) {
        const auto second = separator(u":") ? number(2, 2) : std::nullopt;
        if (!second)
            return std::nullopt;
        date.second = second->first;
    }
    if (at != value.size())
        return std::nullopt;
    return date;
}

// A day and maybe a time: dd/mm/yyyy or dd/mm/yy as a spreadsheet writes it in French (or with "-"
// or "."; a two-digit year from 00 to 29 is 20xx, from 30 on 19xx, as spreadsheets read it), ISO
// 8601; a time after a space.
std::optional<std::pair<QDate, std::optional<LocalDateTime>>> readDate(const QString& cell) {
    const QString value = cell.trimmed();
    if (const std::optional<FrenchDate> french = readFrenchDate(value)) {
        int year = french->year;
        if (french->yearDigits == 2)
            year += year < 30 ? 2000 : 1900;
        const QDate day(year, french->month, french->day);
        if (!day.isValid())
            return std::nullopt;
        if (!french->hour)
            return std::pair{day, std::optional<LocalDateTime>()};
        const auto at = LocalDateTime::fromParts(day.year(), day.month(), day.day(), *french->hour,
                                                 french->minute, french->second);
        if (!at)
            return std::nullopt;
        return std::pair{day, at};
    }
    const auto iso = LocalDateTime::parseIso(value);
    if (!iso)
        return std::nullopt;
    // A day alone takes the time of the import, as a typed day does.
    const bool dayAlone = value.size() <= 10;
    return std::pair{iso->date(), dayAlone ? std::optional<LocalDateTime>() : iso};
}

// The values index the counters in guess, which has five of them and sums 1 to 4 as filled cells:
// Empty must stay first, and a new kind needs both places changed.
enum class CellKind { Empty, Text, Whole, Decimal, Date };

// A whole number such as "12" also passes readDecimal, so Whole has to be tested before Decimal,
// or quantities would be guessed as prices. Either decimal mark is accepted, since the file's mark
// is not known until a price column is chosen.
CellKind kindOf(const QString& cell) {
    const QString value = cell.trimmed();
    if (value.isEmpty())
        return CellKind::Empty;
    if (readDate(value))
        return CellKind::Date;
    if (readQuantity(value))
        return CellKind::Whole;
    if (readDecimal(value, QLatin1Char(',')) || readDecimal(value, QLatin1Char('.')))
        return CellKind::Decimal;
    return CellKind::Text;
}
} // namespace

// guess reads m_table while the members are being initialized, which works because m_table is
// declared before m_mapping: the order of declaration counts, not the order of this list.
CsvImport::CsvImport(const QByteArray& bytes, std::int64_t type)
    : m_table(CsvReading::read(bytes)), m_type(type), m_mapping(guess(m_table)),
      m_fingerprint(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) {
    if (m_type != EntryLine)
        m_mapping.columns[Minimum] = -1; // only inventory lines carry a minimum
}

int CsvImport::columnCount() const {
    qsizetype count = 0;
    for (const QStringList& row : m_table.rows)
        count = std::max(count, row.size());
    return static_cast<int>(count);
}

QString CsvImport::columnName(int column) const {
    if (m_mapping.header && !m_table.rows.isEmpty() && column < m_table.rows.first().size() &&
        !m_table.rows.first()[column].trimmed().isEmpty())
        return m_table.rows.first()[column].trimmed();
    return importText(QT_TRANSLATE_NOOP("CsvImport", "Colonne %1")).arg(column + 1);
}

// One comma in the price column settles the mark for the whole file: with "12,5" in one row, "3.5"
// in another is refused by readDecimal instead of being read under a second convention. The title
// row is skipped so that a comma in a title does not count.
QChar CsvImport::decimalMark() const {
    const int column = m_mapping.columns[Price];
    if (column >= 0)
        for (qsizetype r = m_mapping.header ? 1 : 0; r < m_table.rows.size(); ++r)
            if (column < m_table.rows[r].size() && m_table.rows[r][column].contains(QLatin1Char(',')))
                return QLatin1Char(',');
    return QLatin1Char('.');
}

CsvImport::Mapping CsvImport::guess(const CsvReading::Table& table) {
    Mapping mapping;
    if (table.rows.isEmpty())
        return mapping;
    // A first row of titles, none of them a number or a date.
    const QStringList& first = table.rows.first();
    // Both flags are needed: a first row "Article;12;3,5" matches a known title but holds numbers,
    // so it is data, and the columns noted so far are dropped below. When two titles match one
    // field, the leftmost column keeps it.
    bool titles = false, values = false;
    for (int column = 0; column < first.size(); ++column) {
        const int field = fieldOfTitle(first[column]);
        if (field >= 0 && mapping.columns[static_cast<std::size_t>(field)] < 0) {
            mapping.columns[static_cast<std::size_t>(field)] = column;
            titles = true;
        }
        const CellKind kind = kindOf(first[column]);
        values = values || kind == CellKind::Whole || kind == CellKind::Decimal || kind == CellKind::Date;
    }
    if (titles && !values) {
        mapping.header = true;
        return mapping;
    }
    // Otherwise by what the columns hold, over the first rows.
    mapping = Mapping{};
    qsizetype columns = 0;
    for (const QStringList& row : table.rows)
        columns = std::max(columns, row.size());
    std::vector<std::array<int, 5>> counts(static_cast<std::size_t>(columns), std::array<int, 5>{});
    for (qsizetype r = 0; r < table.rows.size() && r < 200; ++r)
        for (qsizetype c = 0; c < table.rows[r].size(); ++c)
            ++counts[static_cast<std::size_t>(c)][static_cast<std::size_t>(kindOf(table.rows[r][c]))];
    // More than half of the filled cells must match, blanks aside: of 10 filled cells, 6 are
    // enough and 5 are not. A column with no filled cell in the rows counted never matches.
    auto mostly = [&](std::size_t column, std::initializer_list<CellKind> kinds) {
        const auto& of = counts[column];
        const int filled = of[1] + of[2] + of[3] + of[4];
        int matching = 0;
        for (const CellKind kind : kinds)
            matching += of[static_cast<std::size_t>(kind)];
        return filled > 0 && matching * 2 > filled;
    };
    std::vector<bool> taken(static_cast<std::size_t>(columns), false);
    // Gives the field the leftmost free column that fits; when none fits, the field stays at -1.
    // The order of the calls below therefore decides: with two columns of whole numbers, the left
    // one becomes the quantity.
    auto take = [&](Field field, std::initializer_list<CellKind> kinds) {
        for (std::size_t c = 0; c < taken.size(); ++c)
            if (!taken[c] && mostly(c, kinds)) {
                mapping.columns[field] = static_cast<int>(c);
                taken[c] = true;
                return;
            }
    };
    take(Label, {CellKind::Text});
    take(Date, {CellKind::Date});
    take(Quantity, {CellKind::Whole});
    take(Price, {CellKind::Decimal});
    // Prices may be whole, or so mixed that neither kind has a majority: 5 whole and 5 decimal
    // cells fail alone and pass together. This has to come before Minimum, which would otherwise
    // take a column of whole prices.
    if (mapping.columns[Price] < 0)
        take(Price, {CellKind::Whole, CellKind::Decimal});
    take(Minimum, {CellKind::Whole});
    return mapping;
}

std::vector<CsvImport::Row> CsvImport::readRows(const KnownLabels& shop, const LocalDateTime& now) const {
    // Each label's identity to the way the shop writes it (then the file, first spelling first).
    QHash<QString, QString> spellings;
    spellings.reserve(static_cast<qsizetype>(shop.labels.size()));
    for (const QString& label : shop.labels)
        spellings.insert(labelIdentity(label), label);
    QHash<QString, int> inventoryInFile; // identity → line
    QHash<QString, QString> identities;  // each label text of the file → its identity (folded once)
    const QChar mark = decimalMark();
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(m_table.rows.size()));
    for (qsizetype r = m_mapping.header ? 1 : 0; r < m_table.rows.size(); ++r) {
        const QStringList& cells = m_table.rows[r];
        auto cell = [&](Field field) {
            const int column = m_mapping.columns[field];
            return column >= 0 && column < cells.size() ? cells[column].trimmed() : QString();
        };
        Row row;
        row.line = m_table.lineNumbers[r];
        row.index = r;
        for (int field = 0; field < FieldCount; ++field)
            row.cells[static_cast<std::size_t>(field)] = cell(static_cast<Field>(field));
        QStringList problems;
        auto refuse = [&](Field field, const char* why) {
            problems << importText(kFieldNames[field]) + QStringLiteral(" — ") + importText(why);
            row.refused[static_cast<std::size_t>(field)] = true;
        };
        QString label = cell(Label);
        // A text an export kept from running as a formula ("'=…", see Csv::text) is the text itself.
        label = Csv::unprotected(label);
        if (label.isEmpty())
            refuse(Label, QT_TRANSLATE_NOOP("CsvImport", "Libellé requis"));
        // A quantity is never taken as 0 for want of one (a row split by another separator, a cell
        // left empty).
        const QString quantityCell = cell(Quantity);
        const std::optional<std::int64_t> quantity =
            quantityCell.isEmpty() ? std::nullopt : readQuantity(quantityCell);
        if (quantityCell.isEmpty())
            refuse(Quantity, QT_TRANSLATE_NOOP("CsvImport", "Quantité requise"));
        else if (!quantity)
            refuse(Quantity, QT_TRANSLATE_NOOP("CsvImport", "Nombre invalide"));
        const std::optional<double> price = readDecimal(cell(Price), mark);
        if (!price)
            refuse(Price, QT_TRANSLATE_NOOP("CsvImport", "Nombre invalide"));
        const std::optional<std::int64_t> minimum =
            m_type == EntryLine ? readQuantity(cell(Minimum)) : std::optional<std::int64_t>(0);
        if (!minimum)
            refuse(Minimum, QT_TRANSLATE_NOOP("CsvImport", "Nombre invalide"));
        LocalDateTime date = now;
        if (const QString day = cell(Date); !day.isEmpty()) {
            const auto read = readDate(day);
            if (!read)
                refuse(Date, QT_TRANSLATE_NOOP("CsvImport", "Date invalide (jj/mm/aaaa)"));
            else if (read->first > now.date())
                refuse(Date, QT_TRANSLATE_NOOP("CsvImport", "Date à venir refusée"));
            else if (read->first < LocalDateTime::firstLineDay()) {
                problems << importText(kFieldNames[Date]) + QStringLiteral(" — ") +
                                importText(QT_TRANSLATE_NOOP("CsvImport", "Date avant le %1 refusée"))
                                    .arg(LocalDateTime::dayText(LocalDateTime::firstLineDay()));
                row.refused[Date] = true;
            } else
                date = read->second                ? *read->second
                       : read->first == now.date() ? now
                                                   : now.onDay(read->first);
        }
        if (!label.isEmpty()) {
            auto knownIdentity = identities.constFind(label);
            if (knownIdentity == identities.constEnd())
                knownIdentity = identities.insert(label, labelIdentity(label));
            const QString identity = *knownIdentity;
            if (const auto known = spellings.constFind(identity); known != spellings.constEnd()) {
                if (*known != label)
                    row.note =
                        importText(QT_TRANSLATE_NOOP("CsvImport", "écrit « %1 » comme ailleurs")).arg(*known);
                label = *known;
            } else {
                spellings.insert(identity, label);
                row.note = importText(QT_TRANSLATE_NOOP("CsvImport", "nouvel article"));
            }
            if (m_type == EntryLine) {
                row.refused[Label] =
                    shop.inventoryIdentities.contains(identity) || inventoryInFile.contains(identity);
                if (shop.inventoryIdentities.contains(identity))
                    problems << importText(QT_TRANSLATE_NOOP("CsvImport",
                                                             "Ce nom a déjà sa ligne d'inventaire : « %1 »"))
                                    .arg(label);
                else if (const auto earlier = inventoryInFile.constFind(identity);
                         earlier != inventoryInFile.constEnd())
                    problems << importText(QT_TRANSLATE_NOOP("CsvImport",
                                                             "Libellé en double dans le fichier (ligne %1)"))
                                    .arg(*earlier);
                else
                    inventoryInFile.insert(identity, row.line);
            }
        }
        if (problems.isEmpty()) {
            Article line; // every field set below
            line.libelle = label;
            line.quantite = m_type == SaleLine ? -*quantity : *quantity;
            line.prix = *price;
            line.date = date;
            line.type = m_type;
            line.quantite_minimale = *minimum;
            row.article = line;
        } else {
            row.problem = problems.join(QStringLiteral(" · "));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Expects rows that readRows gave on this same object, as their index points into m_table.
// Csv::text would not do for the cells: it looks for ";" whatever the file's separator, and would
// put an apostrophe before a cell such as "-3".
QByteArray CsvImport::refusedRowsFile(const std::vector<Row>& rows) const {
    const QString separator = m_table.separator;
    const auto line = [&](const QStringList& cells) {
        QStringList written;
        written.reserve(cells.size());
        for (const QString& cell : cells) {
            const bool quoted = cell.contains(separator) || cell.contains(QLatin1Char('"')) ||
                                cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'));
            written << (quoted ? QLatin1Char('"') +
                                     QString(cell).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                                     QLatin1Char('"')
                               : cell);
        }
        return written.join(separator) + QStringLiteral("\r\n");
    };
    QString text;
    if (m_mapping.header && !m_table.rows.isEmpty())
        text += line(m_table.rows.front());
    for (const Row& row : rows)
        if (!row.article)
            text += line(m_table.rows[row.index]);
    return Csv::kByteOrderMark + text.toUtf8();
}
