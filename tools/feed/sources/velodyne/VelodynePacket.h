#pragma once
#include <cstddef>
#include <cstdint>

// The layout of a Velodyne data packet's UDP payload: twelve blocks of a 2-byte flag,
// a 2-byte azimuth (hundredths of a degree) and 32 channels of a 2-byte distance and an
// intensity byte, all little-endian; then a 4-byte time stamp (µs past the hour) and
// two factory bytes, return mode and product (the HDL-64E has status bytes there).
constexpr size_t kVelodyneDataBytes = 1206;
constexpr size_t kVelodyneBlocks = 12;
constexpr size_t kVelodyneChannels = 32;
constexpr size_t kVelodyneBlockBytes = 100;
constexpr size_t kVelodyneTimestampOffset = 1200;
constexpr size_t kVelodyneReturnModeOffset = 1204;
constexpr size_t kVelodyneProductOffset = 1205;
constexpr uint16_t kVelodyneUpperBlock = 0xEEFF;  // bytes FF EE
constexpr uint16_t kVelodyneLowerBlock = 0xDDFF;  // bytes FF DD: the HDL-64E's lasers 32-63
constexpr uint8_t kVelodyneStrongest = 0x37;
constexpr uint8_t kVelodyneLast = 0x38;
constexpr uint8_t kVelodyneDual = 0x39;
constexpr uint16_t kVelodyneNoAzimuth = 36000;  // azimuths run 0 to 35999

// A position packet's payload: 512 bytes, the time stamp at 198, the PPS state at 202,
// an NMEA $GPRMC sentence from 206, padded with zeros.
constexpr size_t kVelodynePositionBytes = 512;
constexpr size_t kVelodynePositionNmeaOffset = 206;

constexpr uint16_t kVelodyneDataPort = 2368;
constexpr uint16_t kVelodynePositionPort = 8308;
