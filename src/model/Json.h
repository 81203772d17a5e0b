#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <stdexcept>

using Json = nlohmann::ordered_json;

// A stored JSON value that is present but of the wrong kind.
class JsonTypeError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string toStdString(const QString& text) {
    return text.toStdString();
}

// Reads an optional text key: absent or null gives "", a string gives its text, anything else throws.
QString jsonText(const Json& object, const char* key);

// Compact UTF-8 text, non-ASCII characters written as themselves.
QString jsonToText(const Json& value);

// Decodes JSON text; throws std::runtime_error with the parser's message when it is not JSON.
Json jsonFromText(const QString& text);

// Decodes JSON text and requires an object.
Json jsonObjectFromText(const QString& text);
