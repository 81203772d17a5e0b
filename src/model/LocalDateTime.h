#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

// A local (zone-less) date and time to the microsecond, kept as microseconds since
// 1970-01-01T00:00:00 of the same wall clock. Cheap to copy, parse and format.
class LocalDateTime final {
  public:
    constexpr LocalDateTime() = default;
    static LocalDateTime fromMicros(std::int64_t micros) { return LocalDateTime(micros); }
    static std::optional<LocalDateTime> fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                                  int second = 0, int microsecond = 0);
    // The wall clock of this machine now.
    static LocalDateTime currentLocal();

    std::int64_t micros() const { return m_micros; }
    QDate date() const;
    // The same time of day on `day`.
    LocalDateTime onDay(const QDate& day) const;
    int microsecond() const;

    // "2024-05-17T14:03:22.123", with three more digits only when the microseconds are not zero.
    QString toIsoText() const;
    // Reads the form above and the usual ISO 8601 variants (space for "T", fewer fraction digits,
    // date alone). Returns nothing for a text that is not a date-time.
    static std::optional<LocalDateTime> parseIso(std::string_view text);
    static std::optional<LocalDateTime> parseIso(const QString& text);

    auto operator<=>(const LocalDateTime&) const = default;

    // The earliest day a line may carry: a day before it typed or read from a file is a slip
    // ("01/01/0001"), never a sale of that day.
    static QDate firstLineDay() { return QDate(2000, 1, 1); }

    // How a day is written to the user, in lists, fields, searches and exports: "17/05/2024".
    static constexpr const char* kDayFormat = "dd/MM/yyyy";
    static QString dayText(const QDate& day) { return day.toString(QLatin1String(kDayFormat)); }

  private:
    explicit constexpr LocalDateTime(std::int64_t micros) : m_micros(micros) {}
    std::int64_t m_micros = 0;
};
