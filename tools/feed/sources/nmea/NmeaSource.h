#pragma once
#include <map>
#include <memory>
#include <string>

#include "config/ArgsParser.h"
#include "tools/feed/core/LiveSource.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/core/Sockets.h"
#include "tools/feed/sources/nmea/NmeaMetadata.h"

// A GPS receiver speaking NMEA 0183, its fixes published as vehicle metadata as they
// come ("NMEA position LAT LON"). SOURCE is a serial device (/dev/..., raw mode at
// `baud`), tcp://HOST:PORT, udp://[ADDR:]PORT, or a file replayed at the times its
// sentences carry. Sentences without a fix are skipped, bad ones (checksum, fields) are
// counted, the first of each kind told, and all summarised when the source ends.
class NmeaSource : public LiveSource {
public:
    NmeaSource(const std::string& source, int baud, const ArgsParser& config);
    std::string Name() const override { return "NMEA"; }
    void Run(const std::atomic<bool>& stop, ConsoleLines& console) override;

private:
    enum class Kind { Serial, Tcp, Udp, File };
    FileDescriptor Open() const;
    void Sentence(const std::string& sentence, ConsoleLines& console);
    // For a file: waits until the sentence's own time has come, measured from the first.
    void Pace(const std::string& sentence, const std::atomic<bool>& stop);

    std::string source;
    Kind kind;
    int baud;
    ProducerGroup group;
    NmeaMetadata metadata;
    size_t fixes = 0;
    size_t withoutFix = 0;
    std::map<std::string, size_t> bad;  // by why
    bool firstTimeSeen = false;
    double firstTime = 0;
    double wallStart = 0;
};
