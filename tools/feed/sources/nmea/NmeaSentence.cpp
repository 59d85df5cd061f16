/*
 * Parses one NMEA sentence into an NmeaReading. ParseNmeaSentence checks the frame and the
 * checksum first, then splits the body into fields and reads them by sentence type: GGA and RMC
 * give positions, HDT and VTG headings. Malformed input never throws here: it comes back as kind
 * Bad with a reason, while a receiver that has nothing to report gives NoFix. The helpers return
 * an empty optional for a field they cannot read, and the caller decides whether that spoils the
 * sentence.
 */
#include "tools/feed/sources/nmea/NmeaSentence.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Metres per second in one knot, a knot being 1852 m an hour.
constexpr double kKnots = 1852.0 / 3600.0;

NmeaReading Bad(const std::string& why) {
    NmeaReading reading;
    reading.kind = NmeaKind::Bad;
    reading.why = why;
    return reading;
}

// The value of a hex digit in either case, or -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The fields are views into `body`, so its text must outlive them. Empty fields are kept, because
// fields are found by position, and an empty body gives one empty field, so f[0] always exists.
std::vector<std::string_view> Fields(std::string_view body) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Runs one step past the end so that the last field, which no comma closes, is added too.
    for (size_t i = 0; i <= body.size(); ++i) {
        if (i == body.size() || body[i] == ',') {
            fields.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// A whole field as a finite number.
std::optional<double> Number(std::string_view field) {
    if (field.empty() || field.size() > 32) return std::nullopt;
    // strtod needs a terminating zero, which a view into the sentence does not have.
    const std::string text(field);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// ddmm.mmmm (or dddmm.mmmm) and its hemisphere.
std::optional<double> Angle(std::string_view value, std::string_view hemisphere, char positive, char negative,
                            double limit) {
    const std::optional<double> raw = Number(value);
    if (!raw || *raw < 0 || hemisphere.size() != 1) return std::nullopt;
    // The last two digits before the point belong to the minutes: 4807.038 splits into 48 degrees
    // and 7.038 minutes, so 48.1173 degrees. South and west turn the sign.
    const double degrees = std::floor(*raw / 100);
    const double minutes = *raw - degrees * 100;
    if (minutes >= 60) return std::nullopt;
    const double angle = degrees + minutes / 60;
    if (angle > limit) return std::nullopt;
    if (hemisphere[0] == positive) return angle;
    if (hemisphere[0] == negative) return -angle;
    return std::nullopt;
}

// hhmmss(.ss)
std::optional<double> TimeOfDay(std::string_view field) {
    const std::optional<double> raw = Number(field);
    if (!raw || field.size() < 6) return std::nullopt;
    // 123519 splits into 12, 35 and 19, which makes 45319 seconds. Seconds below 61 pass, leaving
    // room for a leap second.
    const double hours = std::floor(*raw / 10000), minutes = std::floor(*raw / 100) - hours * 100;
    const double seconds = *raw - hours * 10000 - minutes * 100;
    if (hours >= 24 || minutes >= 60 || seconds >= 61) return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

// ddmmyy: days since 1970-01-01, years 80-99 being 19xx.
std::optional<int> Date(std::string_view field) {
    if (field.size() != 6) return std::nullopt;
    for (char c : field)
        if (c < '0' || c > '9') return std::nullopt;
    const int day = (field[0] - '0') * 10 + (field[1] - '0');
    const int month = (field[2] - '0') * 10 + (field[3] - '0');
    const int shortYear = (field[4] - '0') * 10 + (field[5] - '0');
    if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
    // Days from civil (proleptic Gregorian).
    int y = shortYear >= 80 ? 1900 + shortYear : 2000 + shortYear;
    // Counts years from March, so that a leap day ends the year. 230394 is 23 March 1994: era 4,
    // yoe 394, doy 22 and doe 143927, which gives day 8847.
    y -= month <= 2;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reads four fields from `at` on: latitude, hemisphere, longitude, hemisphere. The caller must
// have checked that they exist. The reading is changed only when both angles are readable.
bool Position(NmeaReading& reading, const std::vector<std::string_view>& f, size_t at) {
    const std::optional<double> lat = Angle(f[at], f[at + 1], 'N', 'S', 90);
    const std::optional<double> lon = Angle(f[at + 2], f[at + 3], 'E', 'W', 180);
    if (!lat || !lon) return false;
    reading.latitude = *lat;
    reading.longitude = *lon;
    reading.kind = NmeaKind::Position;
    return true;
}

}  // namespace

NmeaReading ParseNmeaSentence(std::string_view sentence) {
    while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r')) sentence.remove_suffix(1);
    if (sentence.empty() || sentence[0] != '$') return Bad("does not start with $");
    const size_t star = sentence.rfind('*');
    // The star must be followed by exactly two characters, the checksum digits, once the line end
    // is removed.
    if (star == std::string_view::npos || star + 3 != sentence.size()) return Bad("no checksum");
    const int high = HexDigit(sentence[star + 1]), low = HexDigit(sentence[star + 2]);
    if (high < 0 || low < 0) return Bad("no checksum");
    unsigned sum = 0;
    // The checksum is the XOR of the characters between $ and *, without either of them.
    for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    if (sum != static_cast<unsigned>(high * 16 + low)) return Bad("bad checksum");
    const std::vector<std::string_view> f = Fields(sentence.substr(1, star - 1));
    // Two characters for the talker and three for the type. The talker is dropped, so GPGGA and
    // GNGGA are read alike.
    if (f[0].size() != 5) return Bad("no sentence type");
    NmeaReading reading;
    reading.type = std::string(f[0].substr(2));
    // Bad starts a new reading, so the type is copied over to let the caller still tell which
    // sentence failed.
    const auto truncated = [&reading](size_t wanted, size_t have) {
        NmeaReading bad =
            Bad(reading.type + " with " + std::to_string(have) + " fields, expected " + std::to_string(wanted));
        bad.type = reading.type;
        return bad;
    };
    const auto unreadable = [&reading](const char* what) {
        NmeaReading bad = Bad(reading.type + " with an unreadable " + what);
        bad.type = reading.type;
        return bad;
    };
    if (reading.type == "GGA") {
        if (f.size() < 10) return truncated(10, f.size());
        // Fix quality 0 means no fix. This is tested before the position, whose fields may then be
        // empty and would otherwise make the sentence Bad.
        if (f[6].empty() || f[6] == "0") {
            reading.kind = NmeaKind::NoFix;
            return reading;
        }
        if (!Position(reading, f, 2)) return unreadable("position");
        // An unreadable time or altitude just stays empty; the position still counts.
        reading.secondsOfDay = TimeOfDay(f[1]);
        reading.altitude = Number(f[9]);
        return reading;
    }
    if (reading.type == "RMC") {
        if (f.size() < 10) return truncated(10, f.size());
        // Status A marks valid data; any other status is taken as no fix.
        if (f[2] != "A") {
            reading.kind = NmeaKind::NoFix;
            return reading;
        }
        if (!Position(reading, f, 3)) return unreadable("position");
        reading.secondsOfDay = TimeOfDay(f[1]);
        if (const std::optional<double> knots = Number(f[7])) reading.speed = *knots * kKnots;
        reading.daysSinceEpoch = Date(f[9]);
        return reading;
    }
    if (reading.type == "HDT") {
        if (f.size() < 3) return truncated(3, f.size());
        const std::optional<double> heading = Number(f[1]);
        // An empty or unreadable heading counts as nothing to report, whereas a number outside 0
        // to 360 makes the sentence Bad.
        if (!heading) {
            reading.kind = NmeaKind::NoFix;
            return reading;
        }
        if (*heading < 0 || *heading > 360) return unreadable("heading");
        reading.headingDegrees = *heading;
        reading.kind = NmeaKind::Heading;
        return reading;
    }
    if (reading.type == "VTG") {
        if (f.size() < 9) return truncated(9, f.size());
        const std::optional<double> track = Number(f[1]);
        // The mode in field 9 is optional, so its presence is checked first; N means the data is
        // not valid.
        if ((f.size() > 9 && f[9] == "N") || !track) {
            reading.kind = NmeaKind::NoFix;
            return reading;
        }
        if (*track < 0 || *track > 360) return unreadable("track");
        reading.headingDegrees = *track;
        // Field 7 is in km/h: 36 becomes 10 m/s.
        if (const std::optional<double> kmh = Number(f[7])) reading.speed = *kmh / 3.6;
        reading.kind = NmeaKind::Heading;
        return reading;
    }
    // Other sentence types with a good checksum come back with just their type filled in.
    return reading;
}
