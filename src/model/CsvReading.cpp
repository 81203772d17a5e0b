#include "model/CsvReading.h"

#include <QStringDecoder>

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
    QList<int> counts{0};
    bool quoted = false;
    for (qsizetype i = 0; i < text.size() && counts.size() <= 20; ++i) {
        const QChar c = text[i];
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
} // namespace

QString fromWindows1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += value >= 0x80 && value < 0xA0 ? QChar(kHighControls[value - 0x80]) : QChar(value);
    }
    return text;
}

Table read(const QByteArray& bytes) {
    Table table;
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(body);
    if (utf8.hasError()) {
        text = fromWindows1252(body);
        table.windows1252 = true;
    }
    table.separator = guessSeparator(text);
    QStringList row;
    QString cell;
    bool quoted = false;
    bool rowHasText = false;
    int line = 1;
    int rowLine = 1;
    auto endCell = [&] {
        row << cell;
        rowHasText = rowHasText || !cell.trimmed().isEmpty();
        cell.clear();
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
        } else if (c == table.separator) {
            endCell();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRow();
            ++line;
            rowLine = line;
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        endRow();
    return table;
}
} // namespace CsvReading
