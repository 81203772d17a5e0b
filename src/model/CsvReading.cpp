#include "model/CsvReading.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace CsvReading {
namespace {
// Windows-1252 from 0x80 to 0x9F; the rest of the bytes are Latin-1 (0 where the page has none).
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// How many times `separator` splits each of the first lines, quotes aside.
QList<int> countsPerLine(const QString& text, QChar separator) {
    // Starts with one entry, so `counts.last()` exists even for an empty text.
    QList<int> counts{0};
    bool quoted = false;
    // The 21st entry ends the loop as soon as it is opened, still at 0; `guessSeparator` drops it
    // like the one after a final line break.
    for (qsizetype i = 0; i < text.size() && counts.size() <= 20; ++i) {
        const QChar c = text[i];
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == separator)
            ++counts.last();
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            counts << 0;
        }
    }
    return counts;
}

// The separator that splits the most lines the same number of times (";" on a tie: the French one).
QChar guessSeparator(const QString& text) {
    QChar best = QLatin1Char(';');
    int bestScore = 0;
    for (const QChar candidate : {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')}) {
        QList<int> counts = countsPerLine(text, candidate);
        if (counts.size() > 1 && counts.last() == 0)
            counts.removeLast(); // the file's last line break
        // The first line sets the count the others are compared with. For "x;1,5", "y;2", "z;3,5"
        // the semicolon counts 1, 1, 1 and scores 3, the comma 1, 0, 1 and scores 2. A candidate
        // missing from the first line is out, and ";" stays when all three are.
        const int first = counts.value(0);
        if (first == 0)
            continue;
        int score = 0;
        for (const int count : counts)
            score += count == first ? 1 : 0;
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}
// Whether the bytes look like UTF-16 without a byte-order mark: over the first ones, nearly every
// other byte is 0 (text in Latin letters), on the side `littleEndian` says.
bool looksLikeUtf16(const QByteArray& bytes, bool littleEndian) {
    const qsizetype pairs = std::min<qsizetype>(bytes.size() / 2, 256);
    if (pairs < 2)
        return false;
    qsizetype zeros = 0;
    // The other byte of the pair must not be 0, so a run of NULs does not pass for UTF-16.
    for (qsizetype i = 0; i < pairs; ++i)
        if (bytes[2 * i + (littleEndian ? 1 : 0)] == 0 && bytes[2 * i + (littleEndian ? 0 : 1)] != 0)
            ++zeros;
    // Nine tenths in whole numbers: of 256 pairs, 231 must match (2310 against 2304).
    return zeros * 10 >= pairs * 9;
}

// A character no text file of a shop holds: a NUL, a control character other than the tab and
// the line ends, or a code Windows-1252 leaves unassigned.
bool isForeignControl(QChar c) {
    // `fromWindows1252` moves the assigned codes of 0x80 to 0x9F elsewhere (0x80 becomes 0x20AC),
    // so what is still in that range here is a control character.
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F || (u >= 0x80 && u < 0xA0);
}

// Looks the message up at run time; the literals passed in are marked with QT_TRANSLATE_NOOP so
// that the translation tools find them.
QString readingText(const char* source) {
    return QCoreApplication::translate("CsvReading", source);
}
} // namespace

QString fromWindows1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // `char` may be signed: without the cast, bytes from 0x80 up could be negative and miss
        // the table.
        const auto value = static_cast<unsigned char>(byte);
        text += value >= 0x80 && value < 0xA0 ? QChar(kHighControls[value - 0x80]) : QChar(value);
    }
    return text;
}

Table read(const QByteArray& bytes) {
    Table table;
    QByteArray body = bytes;
    QString text;
    if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF") || looksLikeUtf16(body, true) ||
        looksLikeUtf16(body, false)) {
        const bool little =
            body.startsWith("\xFF\xFE") || (!body.startsWith("\xFE\xFF") && looksLikeUtf16(body, true));
        if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF"))
            body.remove(0, 2);
        QStringDecoder utf16(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = utf16(body);
        if (utf16.hasError())
            table.refusal = readingText(QT_TRANSLATE_NOOP(
                "CsvReading", "le fichier semble écrit en UTF-16 mais ne se lit pas ainsi"));
    } else {
        if (body.startsWith("\xEF\xBB\xBF"))
            body.remove(0, 3);
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(body);
        if (utf8.hasError()) {
            text = fromWindows1252(body);
            table.windows1252 = true;
        }
    }
    if (table.refusal.isEmpty())
        for (qsizetype i = 0; i < text.size(); ++i)
            if (isForeignControl(text[i])) {
                const qsizetype line = text.left(i).count(QLatin1Char('\n')) + 1;
                table.refusal =
                    readingText(
                        QT_TRANSLATE_NOOP("CsvReading",
                                          "le fichier n’est pas un texte : il contient des octets qu’aucun "
                                          "tableau n’écrit (un caractère de code %1, ligne %2)"))
                        .arg(text[i].unicode())
                        .arg(line);
                break;
            }
    if (!table.refusal.isEmpty())
        return table;
    table.separator = guessSeparator(text);
    QStringList row;
    QString cell;
    bool quoted = false;
    bool rowHasText = false;
    int line = 1;
    int rowLine = 1;
    int quoteLine = 1;
    auto endCell = [&] {
        rowHasText =
            rowHasText || std::any_of(cell.cbegin(), cell.cend(), [](QChar c) { return !c.isSpace(); });
        row << std::move(cell);
        cell = QString();
    };
    auto endRow = [&] {
        endCell();
        if (rowHasText) {
            table.rows << row;
            table.lineNumbers << rowLine;
        }
        row.clear();
        rowHasText = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            quoteLine = line;
        } else if (c == table.separator) {
            endCell();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRow();
            ++line;
            rowLine = line;
        } else {
            // The run of plain characters up to the next quote, separator or line end, at once.
            qsizetype end = i + 1;
            while (end < text.size() && text[end] != QLatin1Char('"') && text[end] != table.separator &&
                   text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
                ++end;
            cell += QStringView(text).mid(i, end - i);
            i = end - 1;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        endRow();
    if (quoted) {
        table.refusal =
            readingText(
                QT_TRANSLATE_NOOP(
                    "CsvReading",
                    "un guillemet ouvert ligne %1 n’est jamais fermé : la suite du fichier ne se lit pas"))
                .arg(quoteLine);
    } else if (!table.rows.isEmpty() && std::none_of(table.rows.cbegin(), table.rows.cend(),
                                                     [](const QStringList& r) { return r.size() > 1; })) {
        table.refusal = readingText(QT_TRANSLATE_NOOP(
            "CsvReading", "aucune ligne n’a plusieurs colonnes séparées par « ; », « , » ou une "
                          "tabulation : ce n’est pas un tableau"));
    }
    if (!table.refusal.isEmpty()) {
        table.rows.clear();
        table.lineNumbers.clear();
    }
    return table;
}
} // namespace CsvReading
