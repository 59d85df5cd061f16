/*
 * Reads NMEA sentences from a serial port, a TCP or UDP endpoint or a file, and publishes the
 * records they yield to shared memory. The constructor picks the kind of input from the prefix of
 * the source, but the input is opened when Run starts, so a failure to open it throws from there.
 * Run gathers bytes, cuts them at line feeds and hands the lines to Sentence, which parses, counts
 * and publishes. For a file, Pace first holds a line back until its time has come. The counters
 * filled on the way become the summary told when the loop ends.
 */
#include "tools/feed/sources/nmea/NmeaSource.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "shm/SharedMemory.h"
#include "tools/feed/sources/nmea/NmeaSentence.h"

namespace {

constexpr size_t kLongestSentence = 256;  // NMEA allows 82 characters; some receivers write more

// From the steady clock, so that a change of the system time does not disturb a replay. The value
// is no date; it is used as a difference of two calls.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

speed_t BaudConstant(int baud) {
    switch (baud) {
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            throw std::runtime_error("--baud " + std::to_string(baud) + " is not a serial speed");
    }
}

// "host:port" of a URL's remainder.
void SplitEndpoint(const std::string& text, const std::string& defaultHost, std::string& host, uint16_t& port) {
    // The last colon splits, so a host may hold colons itself: "::1:5000" gives "::1" and 5000.
    // Without a colon the whole text is the port, on the default host.
    const size_t colon = text.rfind(':');
    host = colon == std::string::npos ? defaultHost : text.substr(0, colon);
    const std::string number = colon == std::string::npos ? text : text.substr(colon + 1);
    char* end = nullptr;
    const long value = std::strtol(number.c_str(), &end, 10);
    // The port must be a number to its last character. ":5000" is refused for its empty host,
    // "host:" for its empty port; a number too long for strtol comes back as the limit of long and
    // fails the range.
    if (number.empty() || *end != '\0' || value < 1 || value > 65535 || host.empty()) {
        throw std::runtime_error("\"" + text + "\" is not [HOST:]PORT");
    }
    port = static_cast<uint16_t>(value);
}

}  // namespace

NmeaSource::NmeaSource(const std::string& source, int baud, const ArgsParser& config)
    : source(source), baud(baud), group(RequireBufferPair(config.map, "map"), kVehicleMetadataBytes) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the vehicle metadata shared memory");
    // rfind at position 0 tests for a prefix. Whatever matches none of the three is taken as a
    // file path.
    if (source.rfind("tcp://", 0) == 0) {
        kind = Kind::Tcp;
    } else if (source.rfind("udp://", 0) == 0) {
        kind = Kind::Udp;
    } else if (source.rfind("/dev/", 0) == 0) {
        kind = Kind::Serial;
    } else {
        kind = Kind::File;
    }
    // Called for its exception alone: an unknown speed fails here rather than when Run opens the
    // port.
    if (kind == Kind::Serial) BaudConstant(baud);
}

FileDescriptor NmeaSource::Open() const {
    std::string host;
    uint16_t port = 0;
    switch (kind) {
        case Kind::Tcp:
            SplitEndpoint(source.substr(6), "127.0.0.1", host, port);
            return ConnectTcp(host, port);
        case Kind::Udp:
            SplitEndpoint(source.substr(6), "0.0.0.0", host, port);
            return BindUdp(host, port);
        case Kind::Serial: {
            // O_NOCTTY keeps the port from becoming the controlling terminal of the process, and
            // O_NONBLOCK keeps open from waiting for a carrier.
            FileDescriptor fd(open(source.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
            if (!fd.Open())
                throw std::runtime_error("cannot open \"" + shm::Printable(source) + "\": " + std::strerror(errno));
            termios settings{};
            if (tcgetattr(fd.Fd(), &settings) != 0) {
                throw std::runtime_error("\"" + shm::Printable(source) +
                                         "\" is not a serial port: " + std::strerror(errno));
            }
            // Raw: no echo, no line editing, no translation of line ends; 8 data bits.
            cfmakeraw(&settings);
            // CLOCAL ignores the modem control lines, which many receivers do not drive; CREAD
            // turns the receiving side on.
            settings.c_cflag |= CLOCAL | CREAD;
            cfsetispeed(&settings, BaudConstant(baud));
            cfsetospeed(&settings, BaudConstant(baud));
            if (tcsetattr(fd.Fd(), TCSANOW, &settings) != 0) {
                throw std::runtime_error("cannot set up \"" + shm::Printable(source) + "\": " + std::strerror(errno));
            }
            return fd;
        }
        case Kind::File: {
            FileDescriptor fd(open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            if (!fd.Open())
                throw std::runtime_error("cannot read \"" + shm::Printable(source) + "\": " + std::strerror(errno));
            return fd;
        }
    }
    return FileDescriptor();
}

void NmeaSource::Run(const std::atomic<bool>& stop, ConsoleLines& console) {
    const FileDescriptor input = Open();
    console.Out("NMEA: reading " + shm::Printable(source));
    std::string pending;
    std::vector<char> buffer(4096);
    std::vector<bool> ready;
    bool ended = false;
    while (!stop && !ended) {
        // A wait without data goes back to the loop's condition, so that a stop is noticed on a
        // silent input. A file is read straight away.
        if (kind != Kind::File && !WaitReadable({input.Fd()}, 100, ready)) continue;
        const ssize_t got = kind == Kind::Udp ? recv(input.Fd(), buffer.data(), buffer.size(), MSG_DONTWAIT)
                                              : read(input.Fd(), buffer.data(), buffer.size());
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // A pseudo-terminal whose other side closed reads EIO; a file or a connection ends with 0.
        if (got <= 0 && kind != Kind::Udp) {
            ended = true;
        } else if (got > 0) {
            pending.append(buffer.data(), static_cast<size_t>(got));
            // Without this a datagram lacking its line end would run into the next one.
            if (kind == Kind::Udp && pending.back() != '\n') pending.push_back('\n');  // a datagram ends its sentence
        }
        // A read may end in the middle of a sentence. Complete lines are taken out here and the
        // remainder stays in pending for the next read to finish.
        for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            std::string sentence = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (!sentence.empty() && sentence.back() == '\r') sentence.pop_back();
            if (sentence.empty()) continue;
            if (kind == Kind::File) Pace(sentence, stop);
            Sentence(sentence, console);
        }
        // What is left here has no line end yet. Dropping it past the limit keeps pending from
        // growing without end on input that is not NMEA. The limit does not apply to a line whose
        // end has already arrived.
        if (pending.size() > kLongestSentence) {
            ++bad["longer than " + std::to_string(kLongestSentence) + " characters"];
            pending.clear();
        }
    }
    if (!pending.empty()) Sentence(pending, console);  // the last, cut short
    std::string summary =
        "NMEA: " + std::to_string(fixes) + " fixes, " + std::to_string(withoutFix) + " sentences without a fix skipped";
    size_t badCount = 0;
    std::string kinds;
    for (const auto& [why, count] : bad) {
        badCount += count;
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(count) + " " + why;
    }
    if (badCount > 0) summary += ", " + std::to_string(badCount) + " bad sentences: " + kinds;
    console.Err("korvane-feed: " + summary);
}

void NmeaSource::Sentence(const std::string& sentence, ConsoleLines& console) {
    const NmeaReading reading = ParseNmeaSentence(sentence);
    if (reading.kind == NmeaKind::Bad) {
        // The count starts at 0 for a new reason, so the message comes out the first time alone;
        // later ones show up in the summary.
        if (++bad[reading.why] == 1) {
            console.Err("korvane-feed: NMEA: bad sentence (" + reading.why +
                        "), not published: " + shm::Printable(sentence.substr(0, kLongestSentence)));
        }
        return;
    }
    if (reading.kind == NmeaKind::NoFix) ++withoutFix;
    // Readings without a fix are passed on too. Whether there is something to publish is decided
    // by the record that comes back, and fixes counts those records.
    const std::optional<VehicleMetadata> record = metadata.Take(reading);
    if (!record) return;
    group.PublishOne(0, &*record, sizeof *record);
    ++fixes;
    char text[96];
    std::snprintf(text, sizeof text, "NMEA position %.7f %.7f", reading.latitude, reading.longitude);
    console.Out(text);
}

void NmeaSource::Pace(const std::string& sentence, const std::atomic<bool>& stop) {
    const NmeaReading reading = ParseNmeaSentence(sentence);
    // A sentence without a time is passed on at once, right behind the one before it.
    if (!reading.secondsOfDay) return;
    const double now = WallSeconds();
    if (!firstTimeSeen) {
        firstTimeSeen = true;
        firstTime = *reading.secondsOfDay;
        wallStart = now;
        return;
    }
    double due = *reading.secondsOfDay - firstTime;
    // From 23:59:50 (86390) to 00:00:05 (5) the difference is -86385, which becomes 15 seconds.
    // The half-day threshold tells midnight from a small step back.
    if (due < -43200) due += 86400;  // past midnight
    // A time far off (a jump, a bad clock) is not waited for.
    if (due < 0 || due > now - wallStart + 10) {
        firstTime = *reading.secondsOfDay;
        wallStart = now;
        return;
    }
    while (!stop && WallSeconds() - wallStart < due) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
