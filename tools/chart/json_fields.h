// Reading the JSON documents velkorin-chart draws (result files and
// velkorin-compare's changes): a field's absence or wrong type is a
// FormatError whose message names where in the document it is.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace chart::json_fields {

using nlohmann::json;

struct FormatError {
  std::string message;
};

inline const json& Member(const json& object, const char* key, const std::string& where) {
  if (!object.is_object() || !object.contains(key)) throw FormatError{where + ": no \"" + key + "\""};
  return object[key];
}

// The document in `text`, or false with `error` saying why it is not JSON.
inline bool Parse(std::string_view text, json& doc, std::string& error) {
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    error = std::string("not valid JSON: ") + e.what();
    return false;
  }
  return true;
}

}  // namespace chart::json_fields
