#include "tools/feed/ros2/SerializedSample.h"

SerializedSample::SerializedSample(ddsi_serdata* taken) : sample(taken), bytes{} {
    // Cyclone keeps a received sample in one piece: the reference is a pointer into it.
    referenced = ddsi_serdata_to_ser_ref(sample, 0, ddsi_serdata_size(sample), &bytes);
}

SerializedSample::~SerializedSample() {
    if (referenced) ddsi_serdata_to_ser_unref(referenced, &bytes);
    ddsi_serdata_unref(sample);
}
