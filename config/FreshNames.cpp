/*
 * Builds names from a prefix that mixes device randomness, the clock and the process id into one
 * seed.
 */
#include "config/FreshNames.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

std::string FreshNamePrefix(const std::string& stem) {
    std::random_device device;
    std::mt19937_64 random(device() ^
                           static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           static_cast<uint64_t>(getpid()));
    char digits[16];
    // The mask limits the number to 32 bits, so eight digits and the terminator fill nine of the
    // sixteen bytes.
    std::snprintf(digits, sizeof digits, "%08llx", static_cast<unsigned long long>(random() & 0xffffffffu));
    return stem + "_" + digits + "_";
}

nlohmann::json FreshNamePair(const std::string& prefix, const std::string& stem) {
    return nlohmann::json::array({prefix + stem + "_0", prefix + stem + "_1"});
}
