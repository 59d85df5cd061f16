#pragma once
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

// Typed reads of configuration values. Each failure throws ConfigError naming
// the value by its JSON pointer, e.g. "/lidar/flag_name: missing, expected a string".

// One value of the document and where it sits; `value` is null when the key is absent.
struct ConfigField {
    const nlohmann::json* value;
    nlohmann::json::json_pointer where;

    bool Missing() const { return value == nullptr; }
    // Missing or JSON null: what optional keys may be.
    bool Absent() const { return value == nullptr || value->is_null(); }
};

// The whole document as the root field.
ConfigField RootField(const nlohmann::json& document);
// A key of an object. A missing or null parent gives a missing key, so that the
// report names the first key that a reader needs; any other parent must be an object.
ConfigField Member(const ConfigField& parent, const std::string& key);
// A key of a parent that must itself be an object (a camera device entry); the
// key may still be missing, for the reader of its value to report.
ConfigField RequiredMember(const ConfigField& parent, const std::string& key);

std::string ReadString(const ConfigField& field);
// A number (a fraction is dropped) or a boolean, from 1 to `largest`.
int64_t ReadPositiveInteger(const ConfigField& field, int64_t largest);
// A size in pixels: ReadPositiveInteger up to INT32_MAX.
int32_t ReadPositiveSize(const ConfigField& field);
// The first N numbers of an array, each a finite single-precision value.
template <size_t N>
std::array<float, N> ReadFirstNumbers(const ConfigField& field);
// An array of names taken two at a time; a name left without a partner is dropped.
// Missing or null: no pairs.
std::vector<std::pair<std::string, std::string>> ReadNamePairs(const ConfigField& field);
// The elements of an array, each with its place; missing or null: none.
std::vector<ConfigField> ReadElements(const ConfigField& field, const char* expected);

// "missing", "a string", "an array", "null", "1e+39", ...: what a field holds, for a report.
std::string DescribeField(const ConfigField& field);
[[noreturn]] void ThrowConfigError(const ConfigField& field, const std::string& what);

extern template std::array<float, 2> ReadFirstNumbers<2>(const ConfigField& field);
extern template std::array<float, 3> ReadFirstNumbers<3>(const ConfigField& field);
extern template std::array<float, 9> ReadFirstNumbers<9>(const ConfigField& field);
