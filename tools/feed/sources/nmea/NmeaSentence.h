#pragma once
#include <optional>
#include <string>
#include <string_view>

// What one NMEA 0183 sentence says. GGA and RMC give a position (GGA with its altitude,
// RMC with its speed and date), HDT a heading, VTG a heading and speed; any talker
// (GP, GN, GL, ...). Other sentence kinds are ignored.
enum class NmeaKind { Position, Heading, NoFix, Ignored, Bad };

struct NmeaReading {
    NmeaKind kind = NmeaKind::Ignored;
    std::string type;                      // "GGA", "RMC", ...
    std::string why;                       // for Bad: what is wrong ("bad checksum", ...)
    double latitude = 0;                   // degrees, north positive
    double longitude = 0;                  // degrees, east positive
    std::optional<double> altitude;        // metres above mean sea level
    std::optional<double> headingDegrees;  // clockwise from true north
    std::optional<double> speed;           // metres per second
    std::optional<double> secondsOfDay;    // UTC time of the fix
    std::optional<int> daysSinceEpoch;     // the date of an RMC
};

// One sentence, with or without its line end. The checksum after '*' must be present
// and match; a sentence without a fix (GGA quality 0, RMC status V, VTG mode N) is NoFix.
NmeaReading ParseNmeaSentence(std::string_view sentence);
