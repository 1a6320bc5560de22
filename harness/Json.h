#pragma once
// Builds one JSON object as text, field by field, in the order the fields are added.
#include <initializer_list>
#include <optional>
#include <string>

namespace harness {

// A JSON string literal (quotes included) with every control character and non-UTF-8 byte escaped.
std::string jsonString(const std::string& text);
// The shortest text that reads back as the same float; null for NaN and infinities.
std::string jsonNumber(double value);

class JsonObject {
public:
    JsonObject& str(const char* key, const std::string& value);
    JsonObject& optStr(const char* key, const std::optional<std::string>& value);  // null when empty
    JsonObject& num(const char* key, double value);
    JsonObject& integer(const char* key, long long value);
    JsonObject& boolean(const char* key, bool value);
    JsonObject& null(const char* key);
    JsonObject& numbers(const char* key, std::initializer_list<double> values);
    // A value that is already JSON text.
    JsonObject& raw(const char* key, const std::string& json);
    std::string text() const { return "{" + body_ + "}"; }
    // The fields without the braces.
    const std::string& body() const { return body_; }

private:
    void key(const char* k);
    std::string body_;
};

}  // namespace harness
