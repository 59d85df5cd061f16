// NMEA 0183 sentences: parsed, and read by the feed from a pseudo-terminal standing in for
// a serial port, from TCP, and through a gpsd the test starts.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "formats/VehicleMetadata.h"
#include "shm/SHMManager.h"
#include "support/LoopbackPort.h"
#include "support/Process.h"
#include "support/TempFile.h"
#include "support/TestConfig.h"
#include "tools/feed/sources/nmea/NmeaSentence.h"

namespace {

// "$BODY*HH" with the checksum of BODY.
std::string Sentence(const std::string& body) {
    // The checksum is the XOR of the characters between `$` and `*`, neither of them included. The
    // cast keeps a char above 0x7F from being sign-extended, so `sum` stays within 0 to FF and the
    // tail is an asterisk, two upper-case hex digits and the terminator.
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

// A server socket on an ephemeral port of 127.0.0.1.
class Listener {
public:
    // The zeroed address asks for port 0, so the kernel picks a free port at `bind`, and
    // `getsockname` reads it back. The socket is already listening when the constructor ends, so a
    // client started later can connect before `Accept` is called.
    Listener() : fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd, 4);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
    // The next connection, or -1 after `seconds`.
    int Accept(double seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Without O_NONBLOCK `accept` would wait for a client past the deadline. On Linux the
        // accepted socket does not inherit the flag, so `WriteAll` still gets a blocking
        // descriptor. The caller owns that descriptor and closes it.
        fcntl(fd, F_SETFL, O_NONBLOCK);
        while (std::chrono::steady_clock::now() < end) {
            const int client = accept(fd, nullptr, nullptr);
            if (client >= 0) return client;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    uint16_t port = 0;

private:
    int fd;
};

void WriteAll(int fd, const std::string& text) {
    // `write` may take part of the text, so the loop goes on from `done`. A failed ASSERT returns
    // from this function alone; the caller carries on.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        ASSERT_GT(wrote, 0);
        done += static_cast<size_t>(wrote);
    }
}

// The sentence kinds a receiver sends, good and bad, and what the feed makes of them.
struct Line {
    std::string text;
    const char* published;  // the position line it gives, or nullptr
};
std::vector<Line> ReceiverLines() {
    // Positions are degrees and minutes run together: 4807.038 is 48 + 7.038/60 = 48.1173, and
    // 01131.010 is 11 + 31.010/60 = 11.5168333. The sentence ending in *00 has an XOR of 40. The
    // first and last lines give different positions, so a record left over from the first cannot
    // pass for the last.
    return {
        {Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         "NMEA position 48.1173000 11.5166667"},
        {Sentence("GPHDT,274.07,T"), nullptr},
        {Sentence("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A"), nullptr},
        {Sentence("GPGGA,123520,,,,,0,00,99.9,,M,,M,,"), nullptr},                                // no fix yet
        {Sentence("GPRMC,123521,V,,,,,,,230394,,,N"), nullptr},                                   // void
        {Sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"), nullptr},  // not a position
        {"$GPGGA,123522,4807.040,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00", nullptr},           // bad checksum
        {Sentence("GPGGA,123523,4807.041,N,01131.000"), nullptr},                                 // too few fields
        {"$GPRMC,123524,A,4807.0", nullptr},                                                      // cut off
        {Sentence("GNRMC,123525.00,A,4807.050,N,01131.010,E,0.5,54.7,311226,,,A"),
         "NMEA position 48.1175000 11.5168333"},
    };
}
// These counts follow from `ReceiverLines` and must change with it. The two without a fix are the
// GGA with quality 0 and the void RMC; HDT, VTG and GSV are counted nowhere. The field count
// includes the sentence name: GPGGA, the time, 4807.041, N and 01131.000 make 5.
const char* kReceiverSummary =
    "korvane-feed: NMEA: 2 fixes, 2 sentences without a fix skipped, 3 bad sentences: 1 GGA with 5 fields, expected "
    "10, 1 bad checksum, 1 no checksum\n";

TestConfigOptions MapOnly() {
    TestConfigOptions options;
    options.cameras = 0;
    options.mapPath = kMapNotRead;
    return options;
}

// Writes the receiver's lines to `fd` and checks each position in the metadata buffer.
void Receive(ChildProcess& feed, SHMManager& map, int fd) {
    // Lines that publish nothing are written without a check here; they show up in the summary the
    // callers look for once the feed has ended.
    for (const Line& line : ReceiverLines()) {
        WriteAll(fd, line.text + "\r\n");
        if (!line.published) continue;
        // The feed is another process, and its printed line is the sign that the record can be
        // read, so this wait has to come before the flag and the buffer are looked at.
        ASSERT_TRUE(feed.WaitFor(line.published)) << feed.Out() << feed.Err();
        ASSERT_TRUE(map.FlagChanged());
        VehicleMetadata record;
        map.ReadBuffer(&record, 0);
        // The expected values are read back from the printed line as floats. Near 48 neighbouring
        // floats are about 0.000004 apart, so the 0.0002 between the two latitudes is still told
        // apart.
        float latitude = 0, longitude = 0;
        std::sscanf(line.published, "NMEA position %f %f", &latitude, &longitude);
        EXPECT_FLOAT_EQ(record.latitude, latitude);
        EXPECT_FLOAT_EQ(record.longitude, longitude);
    }
}

}  // namespace

TEST(NmeaSentence, KindsOfRealSentences) {
    // Several cases carry a literal checksum instead of one from `Sentence`, so the parser is also
    // held to values this file did not compute. A VTG with a course is a heading, an empty one is
    // no fix. 4861.000 fails because minutes stop below 60. The last case has a wrong checksum too
    // (its XOR is 77), so the missing `$` is reported ahead of it.
    const struct {
        std::string text;
        NmeaKind kind;
        const char* why;
    } cases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", NmeaKind::Position, ""},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", NmeaKind::Position, ""},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48", NmeaKind::Heading, ""},
        {Sentence("GPHDT,274.07,T"), NmeaKind::Heading, ""},
        {Sentence("GPGGA,123520,,,,,0,00,99.9,,M,,M,,"), NmeaKind::NoFix, ""},
        {Sentence("GPRMC,123521,V,,,,,,,230394,,,N"), NmeaKind::NoFix, ""},
        {Sentence("GPVTG,,T,,M,,N,,K,N"), NmeaKind::NoFix, ""},
        {Sentence("GPGSV,3,1,11,03,03,111,00"), NmeaKind::Ignored, ""},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", NmeaKind::Bad, "bad checksum"},
        {"$GPGGA,123519,4807.038,N,0113", NmeaKind::Bad, "no checksum"},
        {Sentence("GPRMC,123519,A,4807.038,N"), NmeaKind::Bad, "RMC with 5 fields, expected 10"},
        {Sentence("GPGGA,123519,4861.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), NmeaKind::Bad,
         "GGA with an unreadable position"},
        {"GPGGA,123519*47", NmeaKind::Bad, "does not start with $"},
    };
    for (const auto& c : cases) {
        const NmeaReading reading = ParseNmeaSentence(c.text);
        EXPECT_EQ(static_cast<int>(reading.kind), static_cast<int>(c.kind)) << c.text;
        EXPECT_EQ(reading.why, c.why) << c.text;
    }
    const NmeaReading gga = ParseNmeaSentence("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
    EXPECT_NEAR(gga.latitude, 48.1173, 1e-9);
    EXPECT_NEAR(gga.longitude, 11.516666667, 1e-8);
    EXPECT_DOUBLE_EQ(gga.altitude.value(), 545.4);
    EXPECT_DOUBLE_EQ(gga.secondsOfDay.value(), 12 * 3600 + 35 * 60 + 19);
    // South and west come out negative: 3351.500,S is -(33 + 51.5/60) and 15112.000,W is -(151 +
    // 12/60).
    const NmeaReading south = ParseNmeaSentence(Sentence("GNRMC,000001,A,3351.500,S,15112.000,W,1.0,,010180,,,A"));
    EXPECT_NEAR(south.latitude, -33.858333333, 1e-8);
    EXPECT_NEAR(south.longitude, -151.2, 1e-9);
    // The two-digit year 80 is taken as 1980, not 2080: ten years of 365 days plus the leap days
    // of 1972 and 1976 make 3652.
    EXPECT_EQ(south.daysSinceEpoch.value(), 3652);  // 1980-01-01
    // The sentence gives 1.0 knot, which is 1852 metres an hour; the reading holds metres per
    // second.
    EXPECT_NEAR(south.speed.value(), 1852.0 / 3600.0, 1e-12);
    // VTG carries two courses; the true one, 54.7, is expected and not the magnetic 34.4.
    EXPECT_DOUBLE_EQ(ParseNmeaSentence("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48").headingDegrees.value(), 54.7);
}

TEST(NmeaFeed, ThroughAPseudoTerminalStandingInForASerialPort) {
    TestConfig config(MapOnly());
    SHMManager map(config.map.flagName, config.map.bufferPairs, kVehicleMetadataBytes);
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);  // the feed must not hold the receiver's side open
    // `grantpt` and `unlockpt` have to succeed before the other side can be opened, here by the
    // feed through the path from `ptsname`.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string device = ptsname(master);
    ChildProcess feed({FEED_BIN, config.Path(), "--nmea", device, "--baud", "9600"});
    // Nothing is written until the feed says it is reading: a new terminal starts in line mode,
    // which echoes input and turns CR into NL.
    ASSERT_TRUE(feed.WaitFor("NMEA: reading " + device)) << feed.Err();
    Receive(feed, map, master);
    close(master);  // the receiver unplugged: the source ends, and with it the feed
    EXPECT_EQ(feed.Wait(), 0);
    EXPECT_NE(feed.Err().find(kReceiverSummary), std::string::npos) << feed.Err();
    EXPECT_NE(feed.Err().find("korvane-feed: NMEA: bad sentence (bad checksum), not published: $GPGGA,123522"),
              std::string::npos)
        << feed.Err();
}

TEST(NmeaFeed, ThroughTcp) {
    TestConfig config(MapOnly());
    SHMManager map(config.map.flagName, config.map.bufferPairs, kVehicleMetadataBytes);
    // The test is the server and the feed the client, so the listener must exist before the feed
    // starts. No wait for a "reading" line is needed, since TCP holds the bytes until the feed
    // takes them.
    Listener receiver;
    ChildProcess feed({FEED_BIN, config.Path(), "--nmea", "tcp://127.0.0.1:" + std::to_string(receiver.port)});
    const int connection = receiver.Accept(10);
    ASSERT_GE(connection, 0) << feed.Err();
    Receive(feed, map, connection);
    // Closing the connection is the end of the stream, and the feed is expected to exit with 0 by
    // itself, without a signal.
    close(connection);
    EXPECT_EQ(feed.Wait(), 0);
    EXPECT_NE(feed.Err().find(kReceiverSummary), std::string::npos) << feed.Err();
}

// The chain has two TCP links: gpsd connects to `receiver` as its source, and the feed connects to
// gpsd as a client on `gpsdPort`.
TEST(NmeaFeed, ThroughAGpsdStartedOnATcpSource) {
    TestConfig config(MapOnly());
    SHMManager map(config.map.flagName, config.map.bufferPairs, kVehicleMetadataBytes);
    Listener receiver;
    // A port free a moment ago, for gpsd's clients.
    const std::string gpsdPort = std::to_string(Listener().port);
    // In the foreground, reading at once, on its own port; the system's gpsd is left alone.
    ChildProcess gpsd(
        {"/usr/sbin/gpsd", "-N", "-n", "-S", gpsdPort, "tcp://127.0.0.1:" + std::to_string(receiver.port)});
    const int connection = receiver.Accept(10);
    ASSERT_GE(connection, 0) << gpsd.Err();
    ChildProcess feed({FEED_BIN, config.Path(), "--gpsd", "127.0.0.1:" + gpsdPort});
    bool seen = false;
    // The same fix is sent again each round because one sent before the feed is listening to gpsd
    // may not reach it. With waits of 0.2 seconds, the 100 rounds last about 20 seconds at most.
    // The RMC adds the date, which GGA lacks.
    for (int second = 0; second < 100 && !seen; ++second) {
        WriteAll(connection, Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n" +
                                 Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,311226,003.1,W") + "\r\n");
        seen = feed.WaitFor("gpsd position 48.1173000 11.5166667", 0.2);
    }
    ASSERT_TRUE(seen) << feed.Out() << feed.Err() << gpsd.Err();
    // gpsd may report a cycle's fix more than once: whatever the flag did, the last record holds it.
    map.FlagChanged();
    VehicleMetadata record;
    map.ReadBuffer(&record, 0);
    EXPECT_FLOAT_EQ(record.latitude, 48.1173f);
    // The connection to gpsd is still open, so the feed has no end of input to stop at and is
    // ended by a signal, which must still give exit code 0.
    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(), 0) << feed.Err();
    close(connection);
}

TEST(NmeaFeed, FromAFileAtItsSentencesTimesAndOverUdp) {
    TestConfig config(MapOnly());
    // Two fixes a second apart in the file: the second comes no sooner than its time says.
    const TempFile file(Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n" +
                            Sentence("GPGGA,123520,4807.050,N,01131.010,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n",
                        ".nmea");
    ChildProcess fromFile({FEED_BIN, config.Path(), "--nmea", file.Path()});
    ASSERT_TRUE(fromFile.WaitFor("NMEA position 48.1173000 11.5166667")) << fromFile.Err();
    // The clock starts when the test sees the first line, slightly after the feed printed it, so a
    // little less than the full second between 123519 and 123520 may be left. The limit of 0.9
    // allows for that.
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(fromFile.WaitFor("NMEA position 48.1175000 11.5168333")) << fromFile.Err();
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count(), 0.9);
    // Waiting here also means the first feed is gone before the second one starts on the same
    // configuration.
    EXPECT_EQ(fromFile.Wait(), 0) << "the file played through ends the feed";

    // A receiver sending datagrams, one sentence each.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(EphemeralLoopbackPort());
    const std::string port = std::to_string(ntohs(address.sin_port));
    ChildProcess overUdp({FEED_BIN, config.Path(), "--nmea", "udp://127.0.0.1:" + port});
    // A datagram sent before the feed has bound its port would be lost, so unlike with TCP the
    // wait must come first.
    ASSERT_TRUE(overUdp.WaitFor("NMEA: reading udp://127.0.0.1:" + port)) << overUdp.Err();
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    // There is no CR LF here: the end of the datagram ends the sentence.
    const std::string gga = Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    ASSERT_EQ(sendto(sender, gga.data(), gga.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
              static_cast<ssize_t>(gga.size()));
    EXPECT_TRUE(overUdp.WaitFor("NMEA position 48.1173000 11.5166667")) << overUdp.Err();
    close(sender);
    // UDP has no end of stream, so closing `sender` tells the feed nothing and SIGTERM has to stop
    // it.
    overUdp.Signal(SIGTERM);
    EXPECT_EQ(overUdp.Wait(), 0) << overUdp.Err();
}
