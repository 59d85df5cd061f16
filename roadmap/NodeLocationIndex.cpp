/*
 * Looks ids up in one slot of a directory keyed by their high bits, then among the entries
 * appended since it was built. Both are binary searches, so ids added out of order need Sort
 * first, then Index to rebuild the directory.
 */
#include "roadmap/NodeLocationIndex.h"

#include <algorithm>

void NodeLocationIndex::Sort() {
    std::sort(entries.begin(), entries.end());
    // Sorting moves entries, so the old slot starts no longer hold.
    covered = 0;
    slotStarts.clear();
}

void NodeLocationIndex::Index() {
    // Rebuilt when the uncovered tail outgrows the rest, so that files that interleave
    // nodes and ways cost no more than a sort.
    if (entries.size() - covered <= covered || entries.empty()) return;
    covered = entries.size();
    const uint64_t largest = entries.back().id;
    // Three entries with largest id 10 give shift 2 and three slots of four ids.
    shift = 0;
    while (shift < 63 && (largest >> shift) >= covered) ++shift;  // at most one slot per entry
    const size_t slots = static_cast<size_t>(largest >> shift) + 1;
    slotStarts.assign(slots + 1, 0);
    for (size_t i = 0; i < covered; ++i) ++slotStarts[(entries[i].id >> shift) + 1];
    for (size_t slot = 0; slot < slots; ++slot) slotStarts[slot + 1] += slotStarts[slot];
}

const NodeLocationIndex::Entry* NodeLocationIndex::FindIn(const Entry* first, const Entry* last, uint64_t id) {
    const Entry* found = std::lower_bound(first, last, Entry{id, osmium::Location{}});
    return found != last && found->id == id ? found : nullptr;
}

osmium::Location NodeLocationIndex::Find(uint64_t id) const {
    const Entry* const all = entries.data();
    const size_t slot = static_cast<size_t>(id >> shift);
    const Entry* found = nullptr;
    if (covered > 0 && slot + 1 < slotStarts.size())
        found = FindIn(all + slotStarts[slot], all + slotStarts[slot + 1], id);
    // Searched second, so an earlier covered entry wins over a repeated id here.
    if (found == nullptr) found = FindIn(all + covered, all + entries.size(), id);
    return found != nullptr ? found->location : osmium::Location{};
}
