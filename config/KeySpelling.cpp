/*
 * Catches slips in key names by comparing each unknown key with the known names the object lacks,
 * and throws a ConfigError at the first close match. Case is compared first, then the edit
 * distance.
 */
#include "config/KeySpelling.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Edits between two keys, a swap of neighbours counting as one.
size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // For "lidra" and "lidar" the swap costs one on top of d[3][3] = 0, where two
            // substitutions would cost two.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool LooksMisspelt(const std::string& written, const std::string& known) {
    if (written == known) return false;
    if (Lower(written) == Lower(known)) return true;
    // One-letter keys (R, t, K) differ from any other letter by one edit: only case counts there.
    if (known.size() < 2) return false;
    const size_t allowed = known.size() >= 5 ? 2 : 1;
    return EditDistance(written, known) <= allowed;
}

void RefuseMisspeltKeys(const ConfigField& object, std::initializer_list<const char*> known) {
    // A value of another type passes here and is refused by Member when a key is read from it.
    if (object.Absent() || !object.value->is_object()) return;
    for (const auto& item : object.value->items()) {
        const std::string& key = item.key();
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        for (const char* name : known) {
            if (object.value->contains(name) || !LooksMisspelt(key, name)) continue;
            ThrowConfigError(Member(object, key),
                             "unknown key (did you mean " + (object.where / name).to_string() + "?)");
        }
    }
}
