/*
 * Moves between Qt text and JSON values and turns parser failures into standard exceptions.
 */
#include "model/Json.h"

#include <nlohmann/json.hpp>

QString jsonText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw JsonTypeError(std::string("type error: \"") + key + "\" must be a string, not " +
                            it->type_name());
    return toQString(it->get_ref<const std::string&>());
}

QString jsonToText(const Json& value) {
    // Invalid UTF-8 inside a string is written as the replacement character; the default handler
    // would throw instead.
    return toQString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

Json jsonFromText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::parse_error& error) {
        throw std::runtime_error(std::string("invalid JSON: ") + error.what());
    }
}

Json jsonObjectFromText(const QString& text) {
    Json value = jsonFromText(text);
    // `JsonTypeError` is itself a `std::runtime_error`, so one catch of that type covers both bad
    // syntax and a wrong kind.
    if (!value.is_object())
        throw JsonTypeError(std::string("type error: expected a JSON object, not ") + value.type_name());
    return value;
}
