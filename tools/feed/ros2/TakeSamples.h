#pragma once
#include <dds/dds.h>

#include <cstddef>

// Hands every sample waiting in a reader to `use`, as a message of type T on loan from
// Cyclone (no copy), and returns the loans; samples without data (a writer that went
// away) are skipped. The number of samples used.
template <typename T, typename Use>
size_t TakeSamples(dds_entity_t reader, Use&& use) {
    constexpr size_t kBatch = 8;
    size_t used = 0;
    for (;;) {
        void* samples[kBatch] = {};
        dds_sample_info_t infos[kBatch];
        const dds_return_t taken = dds_take(reader, samples, infos, kBatch, kBatch);
        if (taken <= 0) return used;
        for (dds_return_t i = 0; i < taken; ++i) {
            if (!infos[i].valid_data) continue;
            use(*static_cast<const T*>(samples[i]));
            ++used;
        }
        dds_return_loan(reader, samples, taken);
        if (static_cast<size_t>(taken) < kBatch) return used;
    }
}
