/*
 * Converts between the text times of a KITTI drive and nanoseconds since 1970, and loads a whole
 * timestamps file. LoadKittiTimestamps passes the lines that are not blank to ParseTime, which
 * turns the date into days with DaysFromCivil; FormatKittiTime goes the other way through
 * CivilFromDays. The position in the returned vector is the frame number, so a bad line must leave
 * a placeholder instead of being dropped.
 */
#include "tools/feed/sources/kitti/KittiTimestamps.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "shm/SharedMemory.h"
#include "tools/feed/core/RegularFile.h"

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int kFirstYear = 1970, kLastYear = 2200;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. For 1970-01-01 this gives year 1969, era 4, yearOfEra 369, dayOfYear 306 and
    // dayOfEra 135080; 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // Months count from March as 0, and the 153 / 5 term yields the days before each: 0 for March,
    // 31 for April, 61 for May.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// The inverse of DaysFromCivil, with the same 400-year eras of 146097 days and years that start in
// March.
void CivilFromDays(int64_t days, int& year, unsigned& month, unsigned& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The three corrections take out the leap days of the era, so that a plain division by 365
    // gives the year.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2));
}

// Fills `time` only on success. `why` is changed only for a year out of range; otherwise the
// caller's preset text stands. Second 60 is accepted for leap seconds and gives the same time as
// second 0 of the next minute.
bool ParseTime(const std::string& text, KittiTime& time, std::string& why) {
    int year, month, day, hour, minute, second, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) !=
            6 ||
        month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || hour < 0 ||
        minute < 0 || second < 0) {
        return false;
    }
    // Past 2262 the nanoseconds would not fit; the range also keeps any two times' difference in range.
    if (year < kFirstYear || year > kLastYear) {
        why = "the year " + std::to_string(year) + " lies outside " + std::to_string(kFirstYear) + " to " +
              std::to_string(kLastYear);
        return false;
    }
    int64_t nanos = 0;
    size_t at = static_cast<size_t>(used);
    if (at < text.size() && text[at] == '.') {
        // Each digit is worth a tenth of the one before: ".25" adds 2 * 100000000 and 5 *
        // 10000000, so 250000000 ns. After nine digits the scale is 0 and further digits add
        // nothing.
        int64_t scale = kNanosPerSecond;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            scale /= 10;
            nanos += (text[at] - '0') * scale;
        }
    }
    // Only blanks may follow the time; allowing \r lets files with CRLF line ends through.
    if (text.find_first_not_of(" \t\r", at) != std::string::npos) return false;
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    time = ((days * 24 + hour) * 60 + minute) * 60 * kNanosPerSecond + second * kNanosPerSecond + nanos;
    return true;
}

}  // namespace

std::vector<KittiTime> LoadKittiTimestamps(const std::string& path, std::vector<std::string>& problems) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw std::runtime_error("missing timestamps \"" + path + "\"");
    std::istringstream file(ReadRegularFile(path, "timestamps"));
    std::vector<KittiTime> times;
    size_t good = 0, backwards = 0;
    int firstBackwards = 0;
    // The smallest possible value, so the first readable time never counts as backwards.
    KittiTime latest = kNoKittiTime;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        KittiTime time;
        std::string why = "expected \"YYYY-MM-DD HH:MM:SS.fraction\"";
        if (!ParseTime(line, time, why)) {
            problems.push_back(shm::Printable("timestamps \"" + path + "\" line " + std::to_string(number) + ": " +
                                              why + ", got \"" + line + "\"; frame " + std::to_string(times.size()) +
                                              " does not play"));
            // Keeps the later frames at their own index. The message above names both the line,
            // which counts blank lines, and the frame, which does not.
            times.push_back(kNoKittiTime);
            continue;
        }
        // Compared with the latest time so far, not with the line before: for times 1, 5, 3, 4
        // both 3 and 4 count, and the first is reported.
        if (time < latest && backwards++ == 0) firstBackwards = number;
        latest = std::max(latest, time);
        times.push_back(time);
        ++good;
    }
    if (good == 0) throw std::runtime_error(shm::Printable("timestamps \"" + path + "\" hold no time"));
    if (backwards > 0) {
        problems.push_back(shm::Printable("timestamps \"" + path + "\": " + std::to_string(backwards) +
                                          " times are earlier than one before them, the first on line " +
                                          std::to_string(firstBackwards) + "; the frames play in time order"));
    }
    return times;
}

std::string FormatKittiTime(KittiTime time) {
    // Rounds down for times before 1970 too, so that the fraction is never negative: -1 ns becomes
    // second -1 with 999999999 ns. The split into days below does the same.
    const int64_t seconds = time >= 0 ? time / kNanosPerSecond : (time - kNanosPerSecond + 1) / kNanosPerSecond;
    const int64_t nanos = time - seconds * kNanosPerSecond;
    const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const int64_t ofDay = seconds - days * 86400;
    int year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d.%09lld", year, month, day,
                  static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60),
                  static_cast<long long>(nanos));
    return text;
}
