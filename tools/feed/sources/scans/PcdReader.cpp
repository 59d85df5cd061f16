/*
 * Turns the bytes of one PCD file into point records. LoadPcdPoints reads the whole file,
 * ParseHeader checks the text header and works out the layout of a point, and the word after DATA
 * then picks the decoder: ReadAscii for text, ReadBinary for the two other encodings, once lzf has
 * unpacked the compressed one. The decoders share an array of four field pointers in the order x,
 * y, z, intensity, which point into the parsed header, so that header must outlive them. The
 * header's point count is checked or capped against the file's real size before memory is set
 * aside for it.
 */
#include "tools/feed/sources/scans/PcdReader.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "shm/SharedMemory.h"
#include "tools/feed/sources/scans/BinaryValue.h"
#include "tools/feed/sources/scans/ScanFileParsing.h"

extern "C" {
#include <lzf.h>
}

namespace {

struct PcdField {
    std::string name;
    size_t size = 4;
    char type = 'F';
    size_t count = 1;
    size_t offset = 0;  // within a point record of the binary encoding
};

struct PcdHeader {
    std::vector<PcdField> fields;
    size_t points = 0;
    size_t recordBytes = 0;
    std::string data;
    size_t dataStart = 0;  // byte offset of the first byte after the DATA line
};

class PcdError : public std::runtime_error {
public:
    PcdError(const std::string& path, const std::string& what)
        : std::runtime_error(shm::Printable("PCD file \"" + path + "\": " + what)) {}
};

// Takes digits alone, so a sign, a fraction or an empty word is refused before stoull sees it.
// Twelve digits at most, 999999999999, stay well inside 64 bits, so stoull cannot throw its own
// out-of-range error, which would not name the file.
size_t ParseCount(const std::string& path, const std::string& key, const std::string& word) {
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 12) {
        throw PcdError(path, key + " needs a whole number, got \"" + word + "\"");
    }
    return static_cast<size_t>(std::stoull(word));
}

// Reads line by line up to and including DATA and checks the fields afterwards, so SIZE, TYPE and
// COUNT may stand before or after FIELDS. Repeated FIELDS lines add up, while a repeated SIZE,
// TYPE or COUNT replaces the earlier one.
PcdHeader ParseHeader(const std::string& path, const std::string& bytes) {
    PcdHeader header;
    std::vector<std::string> sizes, types, counts;
    size_t width = 0, height = 1;
    bool havePoints = false, haveWidth = false;
    size_t position = 0;
    while (header.data.empty()) {
        if (position >= bytes.size()) throw PcdError(path, "the header has no DATA line");
        size_t end = bytes.find('\n', position);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(position, end - position);
        position = end + 1;
        const std::vector<std::string> words = Words(line);
        if (words.empty() || words[0][0] == '#') continue;
        const std::string& key = words[0];
        const std::vector<std::string> values(words.begin() + 1, words.end());
        if (key == "FIELDS" || key == "COLUMNS") {
            for (const auto& name : values) header.fields.push_back({name});
        } else if (key == "SIZE") {
            sizes = values;
        } else if (key == "TYPE") {
            types = values;
        } else if (key == "COUNT") {
            counts = values;
        } else if (key == "WIDTH" && values.size() == 1) {
            width = ParseCount(path, key, values[0]);
            haveWidth = true;
        } else if (key == "HEIGHT" && values.size() == 1) {
            height = ParseCount(path, key, values[0]);
        } else if (key == "POINTS" && values.size() == 1) {
            header.points = ParseCount(path, key, values[0]);
            havePoints = true;
        } else if (key == "DATA") {
            // A bare DATA line gets "?", which is not empty, so the loop ends, and which names no
            // encoding, so LoadPcdPoints refuses it.
            header.data = values.empty() ? "?" : values[0];
        } else if (key != "VERSION" && key != "VIEWPOINT") {
            // Also reached by WIDTH, HEIGHT or POINTS with other than one value, since their
            // branches test the number of values too.
            throw PcdError(path, "the header has an unknown line \"" + line + "\"");
        }
    }
    // A DATA line without a newline leaves position one past the end; the clamp keeps the later
    // bytes.size() - dataStart from wrapping round.
    header.dataStart = std::min(position, bytes.size());
    if (header.fields.empty()) throw PcdError(path, "the header has no FIELDS");
    if (sizes.size() != header.fields.size() || types.size() != header.fields.size() ||
        (!counts.empty() && counts.size() != header.fields.size())) {
        throw PcdError(path, "FIELDS, SIZE, TYPE and COUNT list different numbers of fields");
    }
    for (size_t i = 0; i < header.fields.size(); ++i) {
        PcdField& field = header.fields[i];
        field.size = ParseCount(path, "SIZE", sizes[i]);
        field.type = types[i].size() == 1 ? types[i][0] : '?';
        field.count = counts.empty() ? 1 : ParseCount(path, "COUNT", counts[i]);
        if (!ValidBinaryType(field.type, field.size) || field.count == 0) {
            throw PcdError(path,
                           "field \"" + field.name + "\" has an unknown type " + types[i] + " of size " + sizes[i]);
        }
        // Taken before the sum below grows: with x, y, z and intensity of 4 bytes each the offsets
        // are 0, 4, 8 and 12, and recordBytes ends at 16.
        field.offset = header.recordBytes;
        size_t fieldBytes = 0;
        if (__builtin_mul_overflow(field.size, field.count, &fieldBytes) ||
            __builtin_add_overflow(header.recordBytes, fieldBytes, &header.recordBytes)) {
            throw PcdError(path, "its fields' sizes times counts overflow");
        }
    }
    // Every point takes at least one byte per value even in ASCII, so a point wider than
    // the whole file is a header that lies, whatever its POINTS.
    if (header.recordBytes > bytes.size()) {
        throw PcdError(path, "declares points of " + std::to_string(header.recordBytes) + " bytes, more than the " +
                                 std::to_string(bytes.size()) + " bytes of the file");
    }
    // POINTS wins when it is given, and WIDTH times HEIGHT is not compared with it. Without it,
    // WIDTH 640 and HEIGHT 480 make 307200 points, and a missing HEIGHT counts as 1.
    if (!havePoints) {
        if (!haveWidth) throw PcdError(path, "the header gives neither POINTS nor WIDTH");
        if (__builtin_mul_overflow(width, height, &header.points)) {
            throw PcdError(path,
                           "WIDTH " + std::to_string(width) + " times HEIGHT " + std::to_string(height) + " overflows");
        }
    }
    return header;
}

// The first field of that name, or null. The pointer goes into header.fields and its address is
// compared later to find the field's place, so the fields must not be copied or moved in between.
const PcdField* FindField(const PcdHeader& header, const std::string& name) {
    for (const auto& field : header.fields)
        if (field.name == name) return &field;
    return nullptr;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The number a word spells, as strtod reads it: from_chars for the common forms, strtod
// for the rest (a leading "+", hexadecimal, values out of range). False when it is none.
bool ParseNumber(const char* begin, const char* end, double& value) {
    // Both conditions matter: from_chars stops without an error at the first character it cannot
    // use, so "1.5abc" is caught only because stop is not at the end.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error == std::errc() && stop == end) return true;
    // strtod needs a terminating zero, which a word inside the file's bytes does not have, so this
    // rarer path has to make a copy.
    const std::string word(begin, end);
    char* wordEnd = nullptr;
    value = std::strtod(word.c_str(), &wordEnd);
    return wordEnd != word.c_str() && *wordEnd == '\0';
}

// Straight over the file's bytes, a line and its words at a time, without copying either.
PointRecords ReadAscii(const std::string& path, const PcdHeader& header, const std::string& bytes,
                       const PcdField* const wanted[4]) {
    size_t column[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!wanted[i]) continue;
        // A field with COUNT n takes n words: for fields x, normal (COUNT 3) and y, the column of
        // y is 4.
        for (const auto& field : header.fields) {
            if (&field == wanted[i]) break;
            column[i] += field.count;
        }
    }
    size_t columns = 0;
    for (const auto& field : header.fields) columns += field.count;
    PointRecords records;
    // Limits the reservation by the file's size, as the point count is still a mere claim here: a
    // point and its newline take at least 2 bytes.
    records.reserve(std::min(header.points, bytes.size() / 2) * 4);
    const char* at = bytes.data() + header.dataStart;
    const char* const end = bytes.data() + bytes.size();
    size_t read = 0;
    while (read < header.points && at < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (!lineEnd) lineEnd = end;
        const char* wordAt[4] = {};
        const char* wordEnd[4] = {};
        size_t words = 0;
        for (const char* c = at; c < lineEnd;) {
            while (c < lineEnd && IsBlank(*c)) ++c;
            if (c == lineEnd) break;
            const char* const first = c;
            while (c < lineEnd && !IsBlank(*c)) ++c;
            for (int i = 0; i < 4; ++i) {
                // A missing field leaves its column at 0, so without the null test the first word
                // would be recorded for it.
                if (wanted[i] && column[i] == words) {
                    wordAt[i] = first;
                    wordEnd[i] = c;
                }
            }
            ++words;
        }
        at = lineEnd + 1;
        if (words == 0) continue;
        // Passing this also means that each wanted column was met, so wordAt and wordEnd are set
        // for it below.
        if (words != columns) {
            throw PcdError(path, "point " + std::to_string(read + 1) + " has " + std::to_string(words) +
                                     " values, the fields need " + std::to_string(columns));
        }
        double value[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            if (!wanted[i]) continue;
            if (!ParseNumber(wordAt[i], wordEnd[i], value[i])) {
                throw PcdError(path, "point " + std::to_string(read + 1) + " has \"" +
                                         std::string(wordAt[i], wordEnd[i]) + "\" for " + wanted[i]->name +
                                         ", not a number");
            }
        }
        AddFinitePoint(records, value[0], value[1], value[2], value[3]);
        // Counts points left out as not finite too, so a cloud with holes still reaches its
        // declared number. Lines after the last point are not looked at.
        ++read;
    }
    if (read < header.points) {
        throw PcdError(path, "holds " + std::to_string(read) + " of its " + std::to_string(header.points) + " points");
    }
    return records;
}

// Field f of point i lies at `base[f] + i * stride[f]`: point-major for binary data,
// field-major (all x, then all y, ...) for binary_compressed.
PointRecords ReadBinary(const PcdHeader& header, const uint8_t* data, const PcdField* const wanted[4],
                        const size_t base[4], const size_t stride[4]) {
    PointRecords records;
    records.reserve(header.points * 4);  // the caller has checked that the data holds them all
    for (size_t i = 0; i < header.points; ++i) {
        double value[4] = {0, 0, 0, 0};
        for (int f = 0; f < 4; ++f) {
            if (wanted[f]) value[f] = ReadBinaryValue(data + base[f] + i * stride[f], wanted[f]->type, wanted[f]->size);
        }
        AddFinitePoint(records, value[0], value[1], value[2], value[3]);
    }
    return records;
}

// The casts come before the shifts because a byte is promoted to int, and one of 0x80 or more
// shifted left by 24 does not fit a signed int.
uint32_t Le32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

PointRecords LoadPcdPoints(const std::string& path) {
    const std::string bytes = ReadScanFile(path);
    const PcdHeader header = ParseHeader(path, bytes);
    const PcdField* const wanted[4] = {FindField(header, "x"), FindField(header, "y"), FindField(header, "z"),
                                       FindField(header, "intensity")};
    if (!wanted[0] || !wanted[1] || !wanted[2]) {
        std::string names;
        for (const auto& field : header.fields) names += (names.empty() ? "" : " ") + field.name;
        throw PcdError(path, "has no x, y and z fields (its fields: " + names + ")");
    }
    // ASCII leaves here, before the size of the data is worked out, because recordBytes describes
    // the binary encodings and not the length of text lines.
    if (header.data == "ascii") return ReadAscii(path, header, bytes, wanted);

    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + header.dataStart;
    const size_t available = bytes.size() - header.dataStart;
    size_t needed = 0;
    if (__builtin_mul_overflow(header.points, header.recordBytes, &needed) || needed > (size_t{1} << 40)) {
        throw PcdError(path, "claims " + std::to_string(header.points) + " points, more than any file holds");
    }
    size_t base[4] = {}, stride[4] = {};
    if (header.data == "binary") {
        if (available < needed) {
            throw PcdError(path, "holds " + std::to_string(available / header.recordBytes) + " of its " +
                                     std::to_string(header.points) + " points");
        }
        // Whole records follow one another: a z at offset 8 of 16-byte records is read from bytes
        // 8, 24, 40 and so on.
        for (int f = 0; f < 4; ++f) {
            if (!wanted[f]) continue;
            base[f] = wanted[f]->offset;
            stride[f] = header.recordBytes;
        }
        return ReadBinary(header, data, wanted, base, stride);
    }
    if (header.data != "binary_compressed") {
        throw PcdError(path, "has DATA " + header.data + "; ascii, binary and binary_compressed are read");
    }
    if (available < 8) throw PcdError(path, "ends before its compressed data");
    // Two little-endian 32-bit sizes, packed then unpacked, stand before the LZF stream, which is
    // why 8 bytes are taken off the available ones.
    const uint32_t packed = Le32(data);
    const uint32_t unpacked = Le32(data + 4);
    if (packed > available - 8) throw PcdError(path, "ends inside its compressed data");
    // An LZF back-reference of 3 bytes copies at most 264, so no data unpack to more than
    // 88 times their size: a larger claim is refused before anything is allocated.
    if (unpacked / 88 > packed) {
        throw PcdError(path, "its " + std::to_string(packed) + " bytes of compressed data cannot unpack to " +
                                 std::to_string(unpacked));
    }
    // After this, needed is known to fit 32 bits, so the cast to unsigned below loses nothing, and
    // the unpacked block holds exactly the declared points.
    if (unpacked != needed) {
        throw PcdError(path, "its compressed data unpacks to " + std::to_string(unpacked) + " bytes, " +
                                 std::to_string(header.points) + " points need " + std::to_string(needed));
    }
    std::vector<uint8_t> columns(needed);
    if (needed > 0 && lzf_decompress(data + 8, packed, columns.data(), static_cast<unsigned>(needed)) != needed) {
        throw PcdError(path, "its compressed data is corrupt");
    }
    for (int f = 0; f < 4; ++f) {
        if (!wanted[f]) continue;
        // Each earlier field fills a block for all the points: with 100 points of 4-byte x, y and
        // z, z starts at byte 800 and steps by 4.
        for (const auto& field : header.fields) {
            if (&field == wanted[f]) break;
            base[f] += field.size * field.count * header.points;
        }
        stride[f] = wanted[f]->size * wanted[f]->count;
    }
    return ReadBinary(header, columns.data(), wanted, base, stride);
}
