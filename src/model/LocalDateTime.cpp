/*
 * Converts between calendar parts, ISO text and one count of microseconds since 1970 on the wall
 * clock. Parts are checked and turned into a day number plus a time of day; reading them back
 * splits the count the same way, always rounding down so that times before 1970 fall on the right
 * day. Only the current time and a text with a zone suffix consult the machine's time zone.
 */
#include "model/LocalDateTime.h"

#include <QDateTime>

#include <chrono>

namespace {
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return sys_days{year{static_cast<int>(y)} / month{m} / day{d}}.time_since_epoch().count();
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(std::int64_t z) {
    using namespace std::chrono;
    const year_month_day date{sys_days{days{z}}};
    return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day())};
}

bool isValidDate(std::int64_t y, int m, int d) {
    using namespace std::chrono;
    // The ranges come first because the chrono types are narrower than `int` and would not keep a
    // value outside them. `ok()` then refuses days the month lacks, such as 29 February 2023.
    return y >= static_cast<int>(year::min()) && y <= static_cast<int>(year::max()) && m >= 1 && m <= 12 &&
           d >= 1 && d <= 31 &&
           year_month_day{year{static_cast<int>(y)}, month{static_cast<unsigned>(m)},
                          day{static_cast<unsigned>(d)}}
               .ok();
}

// Rounds down where plain division rounds toward zero. For a positive `b`, what is left over lies
// between 0 and b - 1: -1 microsecond is day -1 with 86'399'999'999 left, 23:59:59.999999.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Reads exactly `count` digits at `pos`.
bool readDigits(std::string_view text, size_t& pos, size_t count, int& out) {
    if (pos + count > text.size())
        return false;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // `pos` and `out` change only once all digits are read; a failure leaves both alone.
    pos += count;
    out = value;
    return true;
}

// Takes 0 to 99 and moves the caller's pointer on by two: 7 is written "07".
void put2(char*& out, int value) {
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
}
} // namespace

std::optional<LocalDateTime> LocalDateTime::fromParts(int year, int month, int day, int hour, int minute,
                                                      int second, int microsecond) {
    // A second of 60 is refused as well, so a leap second gives nothing.
    if (!isValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || microsecond < 0 || microsecond > 999'999)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The seconds of a day, 86'399 at most, fit an `int`; the 64-bit factor widens them before
    // they grow. 14:03:22 is (14 * 60 + 3) * 60 + 22 = 50'602 seconds.
    return LocalDateTime(days * kMicrosPerDay + ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond +
                         microsecond);
}

LocalDateTime LocalDateTime::currentLocal() {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    // Used only for the zone offset, which depends on the instant (summer time). The microseconds
    // come from `sinceEpoch`, since QDateTime stops at milliseconds.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(floorDiv(sinceEpoch, 1000));
    return LocalDateTime(sinceEpoch + std::int64_t(local.offsetFromUtc()) * kMicrosPerSecond);
}

QDate LocalDateTime::date() const {
    const Civil c = civilFromDays(floorDiv(m_micros, kMicrosPerDay));
    return QDate(static_cast<int>(c.year), static_cast<int>(c.month), static_cast<int>(c.day));
}

// `day` must be a valid date: it is not checked here.
LocalDateTime LocalDateTime::onDay(const QDate& day) const {
    const std::int64_t timeOfDay = m_micros - floorDiv(m_micros, kMicrosPerDay) * kMicrosPerDay;
    const std::int64_t days =
        daysFromCivil(day.year(), static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return LocalDateTime(days * kMicrosPerDay + timeOfDay);
}

int LocalDateTime::microsecond() const {
    return static_cast<int>(m_micros - floorDiv(m_micros, kMicrosPerSecond) * kMicrosPerSecond);
}

QString LocalDateTime::toIsoText() const {
    const std::int64_t days = floorDiv(m_micros, kMicrosPerDay);
    // Never negative, thanks to the floor above, so the digits below need no sign.
    std::int64_t rest = m_micros - days * kMicrosPerDay;
    const Civil c = civilFromDays(days);
    const int micro = static_cast<int>(rest % kMicrosPerSecond);
    rest /= kMicrosPerSecond;
    // The longest text has 29 characters: 7 for a signed year, 16 up to the point and 6 digits.
    char buffer[40];
    char* out = buffer;
    if (c.year < 0 || c.year > 9999) {
        // The terminating NUL is overwritten by the dash that follows.
        out += std::snprintf(out, 12, "%+07lld", static_cast<long long>(c.year));
    } else {
        const int y = static_cast<int>(c.year);
        put2(out, y / 100);
        put2(out, y % 100);
    }
    *out++ = '-';
    put2(out, static_cast<int>(c.month));
    *out++ = '-';
    put2(out, static_cast<int>(c.day));
    *out++ = 'T';
    put2(out, static_cast<int>(rest / 3600));
    *out++ = ':';
    put2(out, static_cast<int>(rest / 60 % 60));
    *out++ = ':';
    put2(out, static_cast<int>(rest % 60));
    *out++ = '.';
    int divisor = 100'000;
    // 123'000 microseconds give "123" and 123'456 give all six digits; a whole second still gets
    // "000".
    const int digits = micro % 1000 == 0 ? 3 : 6;
    for (int i = 0; i < digits; ++i, divisor /= 10)
        *out++ = static_cast<char>('0' + micro / divisor % 10);
    return QString::fromLatin1(buffer, out - buffer);
}

std::optional<LocalDateTime> LocalDateTime::parseIso(std::string_view text) {
    size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micro = 0;
    // Each step moves `pos` on, and the size is tested before a character is read, so a text cut
    // short is refused rather than read past its end.
    if (!readDigits(text, pos, 4, year) || pos >= text.size() || text[pos++] != '-' ||
        !readDigits(text, pos, 2, month) || pos >= text.size() || text[pos++] != '-' ||
        !readDigits(text, pos, 2, day))
        return std::nullopt;
    // The time may stop after the hour, the minute or the second; what is left out stays 0, so
    // "2024-05-17T14" is 14:00.
    if (pos < text.size()) {
        if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')
            return std::nullopt;
        ++pos;
        if (!readDigits(text, pos, 2, hour))
            return std::nullopt;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!readDigits(text, pos, 2, minute))
                return std::nullopt;
            if (pos < text.size() && text[pos] == ':') {
                ++pos;
                if (!readDigits(text, pos, 2, second))
                    return std::nullopt;
                if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                    ++pos;
                    // The first digit is worth 100'000: ".5" gives 500'000. After six digits the
                    // scale is 0, so further ones are read but cut off, not rounded.
                    int scale = 100'000;
                    const size_t start = pos;
                    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                        micro += (text[pos] - '0') * scale;
                        scale /= 10;
                        ++pos;
                    }
                    // A decimal mark needs at least one digit after it.
                    if (pos == start)
                        return std::nullopt;
                }
            }
        }
    }
    // Without a suffix this is the result. With one, it is the wall clock of the suffix's zone and
    // still has to be shifted.
    auto local = fromParts(year, month, day, hour, minute, second, micro);
    if (!local || pos == text.size())
        return local;
    // A zone suffix: the instant is turned into this machine's wall clock.
    std::int64_t offsetSeconds = 0;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        const int sign = text[pos++] == '-' ? -1 : 1;
        int oh = 0, om = 0;
        if (!readDigits(text, pos, 2, oh))
            return std::nullopt;
        // The colon and the minutes are optional: "+02", "+0200" and "+02:00" all give 7200
        // seconds.
        if (pos < text.size() && text[pos] == ':')
            ++pos;
        if (pos < text.size() && !readDigits(text, pos, 2, om))
            return std::nullopt;
        offsetSeconds = std::int64_t{sign} * (std::int64_t{oh} * 3600 + std::int64_t{om} * 60);
    }
    // Anything after the suffix refuses the whole text.
    if (pos != text.size())
        return std::nullopt;
    // A zone ahead of UTC is subtracted: 14:00+02:00 is 12:00 UTC, which a machine one hour ahead
    // keeps as 13:00.
    const std::int64_t utcMicros = local->m_micros - offsetSeconds * kMicrosPerSecond;
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(floorDiv(utcMicros, 1000));
    return LocalDateTime(utcMicros + std::int64_t(instant.offsetFromUtc()) * kMicrosPerSecond);
}

std::optional<LocalDateTime> LocalDateTime::parseIso(const QString& text) {
    // The parser accepts only ASCII characters, which Latin-1 keeps one byte each. `latin` must
    // outlive the call, as the view points into it.
    const QByteArray latin = text.toLatin1();
    return parseIso(std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}
