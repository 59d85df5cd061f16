/*
 * Turns the vertices of one PLY file into point records. ParseHeader builds the list of elements
 * and their properties from the text header, and that list then drives ItemReader, which walks the
 * data behind it, one item per Read call. Elements before the vertices have to be read through as
 * well, since a list makes the length of an item depend on its contents. The reader keeps its
 * place between calls, so elements must be visited in header order and each item read exactly
 * once. The walk ends with the first vertex element.
 */
#include "tools/feed/sources/scans/PlyReader.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "shm/SharedMemory.h"
#include "tools/feed/sources/scans/BinaryValue.h"
#include "tools/feed/sources/scans/ScanFileParsing.h"

namespace {

struct PlyType {
    char type = 'F';
    size_t size = 4;
};

// For a list, count is the type of the number that precedes the entries and value the type of the
// entries; otherwise only value is used.
struct PlyProperty {
    std::string name;
    PlyType value;
    bool isList = false;
    PlyType count;  // of a list
};

struct PlyElement {
    std::string name;
    size_t count = 0;
    std::vector<PlyProperty> properties;
};

class PlyError : public std::runtime_error {
public:
    PlyError(const std::string& path, const std::string& what)
        : std::runtime_error(shm::Printable("PLY file \"" + path + "\": " + what)) {}
};

// Accepts both names of a type and gives back the letter and the size in bytes that
// ReadBinaryValue takes. An unknown name leaves type as it was.
bool ParseType(const std::string& name, PlyType& type) {
    static const struct {
        const char* names[2];
        PlyType type;
    } kTypes[] = {
        {{"char", "int8"}, {'I', 1}},     {{"uchar", "uint8"}, {'U', 1}},    {{"short", "int16"}, {'I', 2}},
        {{"ushort", "uint16"}, {'U', 2}}, {{"int", "int32"}, {'I', 4}},      {{"uint", "uint32"}, {'U', 4}},
        {{"float", "float32"}, {'F', 4}}, {{"double", "float64"}, {'F', 8}},
    };
    for (const auto& candidate : kTypes) {
        if (name == candidate.names[0] || name == candidate.names[1]) {
            type = candidate.type;
            return true;
        }
    }
    return false;
}

struct PlyHeader {
    std::string format;
    std::vector<PlyElement> elements;
    size_t dataStart = 0;
};

// Every item of an element takes at least one byte per property (a binary value or an
// ASCII word), so no element may claim more items than the data that follow can hold,
// and an element without properties, whose items take no bytes, is refused.
void CheckElementCounts(const std::string& path, const PlyHeader& header, size_t dataBytes) {
    const bool binary = header.format != "ascii";
    for (const PlyElement& element : header.elements) {
        if (element.properties.empty()) throw PlyError(path, "element \"" + element.name + "\" has no properties");
        size_t itemBytes = 0;
        for (const PlyProperty& property : element.properties) {
            // A list may be empty, so only its count is certain. Binary x, y and z floats make 12
            // bytes an item, so 1200 bytes of data allow at most 100 vertices.
            itemBytes += binary ? (property.isList ? property.count.size : property.value.size) : 1;
        }
        // itemBytes is not zero, as there is at least one property and each adds a byte or more.
        // Dividing, rather than multiplying the claimed count, avoids an overflow.
        if (element.count > dataBytes / itemBytes) {
            throw PlyError(path, "element \"" + element.name + "\" claims " + std::to_string(element.count) +
                                     " items, more than its " + std::to_string(dataBytes) + " bytes of data hold");
        }
    }
}

PlyHeader ParseHeader(const std::string& path, const std::string& bytes) {
    PlyHeader header;
    size_t position = 0;
    for (int number = 1;; ++number) {
        if (position >= bytes.size()) throw PlyError(path, "the header has no end_header line");
        size_t end = bytes.find('\n', position);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(position, end - position);
        position = end + 1;
        const std::vector<std::string> words = Words(line);
        // The word must stand alone on the first line. Words drops a trailing CR, so files with CR
        // LF line ends pass.
        if (number == 1) {
            if (words.size() != 1 || words[0] != "ply") throw PlyError(path, "does not start with \"ply\"");
            continue;
        }
        if (words.empty() || words[0] == "comment" || words[0] == "obj_info") continue;
        if (words[0] == "end_header") break;
        if (words[0] == "format" && words.size() == 3) {
            header.format = words[1];
        } else if (words[0] == "element" && words.size() == 3 &&
                   words[2].find_first_not_of("0123456789") == std::string::npos && words[2].size() <= 12) {
            header.elements.push_back({words[1], static_cast<size_t>(std::stoull(words[2])), {}});
        } else if (words[0] == "property" && !header.elements.empty()) {
            PlyProperty property;
            bool known = false;
            if (words.size() == 5 && words[1] == "list") {
                property.isList = true;
                property.name = words[4];
                known = ParseType(words[2], property.count) && property.count.type != 'F' &&
                        ParseType(words[3], property.value);
            } else if (words.size() == 3) {
                property.name = words[2];
                known = ParseType(words[1], property.value);
            }
            if (!known) throw PlyError(path, "header line " + std::to_string(number) + ": \"" + line + "\"");
            // A property belongs to the element line read most recently; one that comes before any
            // element falls through to the error below.
            header.elements.back().properties.push_back(property);
        } else {
            throw PlyError(path, "header line " + std::to_string(number) + ": \"" + line + "\"");
        }
    }
    // An end_header line without a newline puts position one past the end, and the subtraction
    // below would wrap round without the clamp.
    header.dataStart = std::min(position, bytes.size());
    if (header.format != "ascii" && header.format != "binary_little_endian" && header.format != "binary_big_endian") {
        throw PlyError(
            path, "has format \"" + header.format + "\"; ascii, binary_little_endian and binary_big_endian are read");
    }
    CheckElementCounts(path, header, bytes.size() - header.dataStart);
    return header;
}

// Reads one element item at a time and keeps the four wanted properties of each.
class ItemReader {
public:
    ItemReader(const std::string& path, const std::string& bytes, const PlyHeader& header)
        : path(path),
          bytes(bytes),
          binary(header.format != "ascii"),
          bigEndian(header.format == "binary_big_endian"),
          position(header.dataStart) {}

    // Values of the properties at `wanted` indices (-1: not wanted, value 0).
    void Read(const PlyElement& element, const int wanted[4], double value[4]) {
        // Properties that are not wanted or not present stay 0, which is where the default
        // intensity comes from.
        std::fill(value, value + 4, 0.0);
        if (!binary) {
            ReadLine();
        }
        // Each property is consumed, wanted or not, since that is what moves the reader on to the
        // next item.
        for (size_t p = 0; p < element.properties.size(); ++p) {
            const PlyProperty& property = element.properties[p];
            size_t items = 1;
            if (property.isList) {
                const double count = Next(property.count);
                // Written as a negated range so that NaN, which an ASCII file can spell, is
                // refused too; the cast below needs a value in range.
                if (!(count >= 0 && count < 1e9)) Fail("a list with " + std::to_string(count) + " entries");
                items = static_cast<size_t>(count);
            }
            // The ASCII face "3 0 1 2" gives a count of 3 and then three entries; a property that
            // is no list goes round once.
            for (size_t i = 0; i < items; ++i) {
                const double number = Next(property.value);
                for (int w = 0; w < 4; ++w)
                    if (wanted[w] == static_cast<int>(p) && !property.isList) value[w] = number;
            }
        }
        // An ASCII item is one line, so words left over mean that the line and the header
        // disagree. Binary data has no line ends to compare with.
        if (!binary && next < words.size()) Fail("more values than the properties on line \"" + line + "\"");
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw PlyError(path, "the data end early or are malformed: " + what);
    }

    void ReadLine() {
        do {
            if (position >= bytes.size()) Fail("fewer lines than the elements need");
            size_t end = bytes.find('\n', position);
            if (end == std::string::npos) end = bytes.size();
            line = bytes.substr(position, end - position);
            position = end + 1;
            words = Words(line);
        } while (words.empty());
        next = 0;
    }

    double Next(const PlyType& type) {
        if (binary) {
            if (position > bytes.size() || bytes.size() - position < type.size)
                Fail("fewer bytes than the elements need");
            const double value = ReadBinaryValue(reinterpret_cast<const uint8_t*>(bytes.data()) + position, type.type,
                                                 type.size, bigEndian);
            position += type.size;
            return value;
        }
        if (next >= words.size()) Fail("fewer values than the properties on line \"" + line + "\"");
        const std::string& word = words[next++];
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // Both tests are needed: end stays at the start when nothing could be read, and stops
        // short of the zero byte on trailing text, as in "12x".
        if (end == word.c_str() || *end != '\0') Fail("\"" + word + "\" is not a number");
        return value;
    }

    // References, not copies: the path and the bytes must outlive the reader.
    const std::string& path;
    const std::string& bytes;
    bool binary;
    bool bigEndian;
    size_t position;
    // The current ASCII line, kept for messages; words holds it split up, and next is the index of
    // the word to take.
    std::string line;
    std::vector<std::string> words;
    size_t next = 0;
};

// A list named x does not count as a coordinate, and -1 matches no property index in Read.
int PropertyIndex(const PlyElement& element, const std::string& name) {
    for (size_t i = 0; i < element.properties.size(); ++i) {
        if (element.properties[i].name == name && !element.properties[i].isList) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

PointRecords LoadPlyPoints(const std::string& path) {
    const std::string bytes = ReadScanFile(path);
    const PlyHeader header = ParseHeader(path, bytes);
    ItemReader reader(path, bytes, header);
    const int none[4] = {-1, -1, -1, -1};
    double value[4];
    for (const PlyElement& element : header.elements) {
        if (element.name != "vertex") {
            // Read only to move past these items: with -1 in all four places no value is kept.
            for (size_t i = 0; i < element.count; ++i) reader.Read(element, none, value);
            continue;
        }
        const int wanted[4] = {PropertyIndex(element, "x"), PropertyIndex(element, "y"), PropertyIndex(element, "z"),
                               PropertyIndex(element, "intensity")};
        // The fourth index may stay -1, as intensity is optional.
        if (wanted[0] < 0 || wanted[1] < 0 || wanted[2] < 0) {
            throw PlyError(path, "its vertices have no x, y and z properties");
        }
        PointRecords records;
        records.reserve(std::min(element.count, bytes.size()) * 4);
        for (size_t i = 0; i < element.count; ++i) {
            reader.Read(element, wanted, value);
            AddFinitePoint(records, value[0], value[1], value[2], value[3]);
        }
        return records;
    }
    throw PlyError(path, "has no vertex element");
}
