/*
 * Turns JSON values into checked C++ values, with failed checks leaving as a ConfigError that
 * starts with the place of the value. A caller starts at RootField, steps down with Member or
 * RequiredMember, and hands the resulting ConfigField to one of the Read functions. Member lets an
 * absent key pass: its null pointer travels on, with its path, until a reader needs the value.
 * Fields hold raw pointers into the document, so the document must outlive them and stay
 * unmodified while they are in use.
 */
#include "config/ConfigValues.h"

#include <cmath>
#include <limits>

#include "config/ConfigError.h"

namespace {

std::string DescribeValue(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        // Strings, arrays and objects are named by kind only, which keeps a report to one line
        // however large the value is; numbers are printed, so that one out of range can be seen.
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return value.dump();
        default:
            return value.type_name();
    }
}

}  // namespace

std::string DescribeField(const ConfigField& field) {
    return field.Missing() ? std::string("missing") : DescribeValue(*field.value);
}

void ThrowConfigError(const ConfigField& field, const std::string& what) {
    // The root's pointer is empty and would print as nothing. A file holding [1] is thus reported
    // as "the document: an array, expected an object".
    const std::string where = field.where.empty() ? std::string("the document") : field.where.to_string();
    throw ConfigError(where + ": " + what);
}

namespace {

bool IsNumberOrBoolean(const nlohmann::json& value) {
    return value.is_number() || value.is_boolean();
}

// A boolean counts as 1 or 0.
double NumberOf(const nlohmann::json& value) {
    return value.is_boolean() ? (value.get<bool>() ? 1.0 : 0.0) : value.get<double>();
}

}  // namespace

ConfigField RootField(const nlohmann::json& document) {
    return ConfigField{&document, nlohmann::json::json_pointer()};
}

ConfigField Member(const ConfigField& parent, const std::string& key) {
    // The path grows even when there is no value, so reading flag_name below a missing lidar still
    // reports /lidar/flag_name.
    ConfigField field{nullptr, parent.where / key};
    if (parent.Absent()) return field;
    if (!parent.value->is_object()) ThrowConfigError(parent, DescribeField(parent) + ", expected an object");
    // find is needed here: operator[] on a const object is undefined for a key that is not there.
    const auto found = parent.value->find(key);
    if (found != parent.value->end()) field.value = &*found;
    return field;
}

ConfigField RequiredMember(const ConfigField& parent, const std::string& key) {
    // Unlike Member, this refuses a missing or null parent at once and reports the parent's own
    // place, not the key's.
    if (parent.Missing() || !parent.value->is_object())
        ThrowConfigError(parent, DescribeField(parent) + ", expected an object");
    return Member(parent, key);
}

std::string ReadString(const ConfigField& field) {
    if (field.Missing() || !field.value->is_string())
        ThrowConfigError(field, DescribeField(field) + ", expected a string");
    return field.value->get<std::string>();
}

int64_t ReadPositiveInteger(const ConfigField& field, int64_t largest) {
    const std::string expected = ", expected a positive integer up to " + std::to_string(largest);
    if (field.Missing() || !IsNumberOrBoolean(*field.value)) ThrowConfigError(field, DescribeField(field) + expected);
    // A fraction is dropped; the range is checked on the double, before any
    // conversion that could wrap or be undefined.
    const double whole = std::trunc(NumberOf(*field.value));
    // Truncation comes first, so with a limit of 100, 3.7 gives 3, 100.9 gives 100 and 0.9 becomes
    // 0 and is refused. The negated form also refuses a NaN, for which both comparisons are false.
    if (!(whole >= 1.0 && whole <= static_cast<double>(largest)))
        ThrowConfigError(field, DescribeField(field) + expected);
    return static_cast<int64_t>(whole);
}

int32_t ReadPositiveSize(const ConfigField& field) {
    return static_cast<int32_t>(ReadPositiveInteger(field, std::numeric_limits<int32_t>::max()));
}

template <size_t N>
std::array<float, N> ReadFirstNumbers(const ConfigField& field) {
    if (field.Missing() || !field.value->is_array()) {
        ThrowConfigError(field, DescribeField(field) + ", expected an array of " + std::to_string(N) + " numbers");
    }
    const nlohmann::json& numbers = *field.value;
    if (numbers.size() < N) {
        ThrowConfigError(field, std::to_string(numbers.size()) + (numbers.size() == 1 ? " number" : " numbers") +
                                    ", expected " + std::to_string(N));
    }
    std::array<float, N> first{};
    // Elements past N are checked too, though not kept: with N = 3, a string at index 3 still
    // refuses the array.
    for (size_t i = 0; i < numbers.size(); ++i) {
        const ConfigField element{&numbers[i], field.where / i};
        if (!IsNumberOrBoolean(numbers[i])) ThrowConfigError(element, DescribeField(element) + ", expected a number");
        // A double beyond the float range would become an infinity.
        const double value = NumberOf(numbers[i]);
        // 1e39 is finite as a double but above the float limit of about 3.4e38, so both tests are
        // needed.
        if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
            ThrowConfigError(element, DescribeField(element) + ", expected a finite single-precision number");
        }
        if (i < N) first[i] = static_cast<float>(value);
    }
    return first;
}

// The template's body is visible only in this file, so another N needs a line here and an extern
// one in the header, or linking fails.
template std::array<float, 2> ReadFirstNumbers<2>(const ConfigField& field);
template std::array<float, 3> ReadFirstNumbers<3>(const ConfigField& field);
template std::array<float, 9> ReadFirstNumbers<9>(const ConfigField& field);

std::vector<ConfigField> ReadElements(const ConfigField& field, const char* expected) {
    std::vector<ConfigField> elements;
    if (field.Absent()) return elements;
    if (!field.value->is_array()) ThrowConfigError(field, DescribeField(field) + ", expected " + expected);
    for (size_t i = 0; i < field.value->size(); ++i) elements.push_back({&(*field.value)[i], field.where / i});
    return elements;
}

std::vector<std::pair<std::string, std::string>> ReadNamePairs(const ConfigField& field) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string held;
    size_t position = 0;
    // With ["a", "b", "c"], "a" is held until "b" completes the pair, and "c" stays in held when
    // the loop ends. Even that last name must be a string, since ReadString runs on every entry.
    for (const ConfigField& entry : ReadElements(field, "an array of strings")) {
        const std::string name = ReadString(entry);
        if (position % 2 == 0) {
            held = name;
        } else {
            pairs.emplace_back(held, name);
        }
        ++position;
    }
    return pairs;
}
