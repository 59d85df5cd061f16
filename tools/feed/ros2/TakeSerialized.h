#pragma once
#include <dds/dds.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "tools/feed/ros2/SerializedSample.h"

// Hands every sample waiting in a reader to `use` in its serialized form, as Cyclone
// received it (no copy, no deserialising), held as long as `use` keeps its pointer;
// samples without data (a writer that went away) are skipped. The number of samples used.
template <typename Use>
size_t TakeSerialized(dds_entity_t reader, Use&& use) {
    constexpr uint32_t kBatch = 8;
    size_t used = 0;
    for (;;) {
        ddsi_serdata* taken[kBatch] = {};
        dds_sample_info_t infos[kBatch];
        const dds_return_t count = dds_takecdr(reader, taken, kBatch, infos, DDS_ANY_STATE);
        if (count <= 0) return used;
        // A sample without data holds only a key: its reference is returned at once.
        std::vector<std::shared_ptr<const SerializedSample>> samples;
        for (dds_return_t i = 0; i < count; ++i) {
            if (infos[i].valid_data) {
                samples.push_back(std::make_shared<SerializedSample>(taken[i]));
            } else {
                ddsi_serdata_unref(taken[i]);
            }
        }
        for (const std::shared_ptr<const SerializedSample>& sample : samples) use(sample);
        used += samples.size();
        if (static_cast<uint32_t>(count) < kBatch) return used;
    }
}
