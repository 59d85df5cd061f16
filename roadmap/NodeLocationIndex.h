#pragma once
#include <cstddef>
#include <cstdint>
#include <osmium/osm/location.hpp>
#include <vector>

// Node locations by id, kept as libosmium's sparse index keeps them (appended in file
// order, sorted the same way when asked), but found through a directory of id ranges
// instead of a binary search over all of them: a way's nodes are found in a few steps
// whatever the extract's size. A lookup finds the entry libosmium's would.
class NodeLocationIndex {
public:
    void Add(uint64_t id, osmium::Location location) { entries.push_back({id, location}); }
    // Sorts the entries by id, as libosmium's index does when ids came out of order.
    void Sort();
    // Makes the entries added since the last call quick to find; cheap when few were added.
    void Index();
    // The location of the first entry with this id, or an undefined location.
    osmium::Location Find(uint64_t id) const;

private:
    struct Entry {
        uint64_t id;
        osmium::Location location;
        bool operator<(const Entry& other) const noexcept { return id < other.id; }
    };
    static const Entry* FindIn(const Entry* first, const Entry* last, uint64_t id);

    std::vector<Entry> entries;
    // The first `covered` entries are in the directory: those with ids from slot << shift to
    // ((slot + 1) << shift) - 1 start at slotStarts[slot]. The rest were appended in order.
    std::vector<size_t> slotStarts;
    unsigned shift = 0;
    size_t covered = 0;
};
