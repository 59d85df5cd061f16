#pragma once
#include <dds/dds.h>
#include <dds/ddsi/ddsi_serdata.h>

#include <cstddef>
#include <cstdint>

// One sample as Cyclone received it, taken from a reader without deserialising it: its
// bytes (the 4-byte encapsulation header, then the message) stay in Cyclone's buffer,
// which lives as long as this holder.
class SerializedSample {
public:
    // Takes over the reference `taken` that dds_takecdr handed out.
    explicit SerializedSample(ddsi_serdata* taken);
    ~SerializedSample();
    SerializedSample(const SerializedSample&) = delete;
    SerializedSample& operator=(const SerializedSample&) = delete;

    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(bytes.iov_base); }
    size_t Size() const { return bytes.iov_len; }

private:
    ddsi_serdata* sample;
    ddsi_serdata* referenced;  // the sample once more, for as long as `bytes` is used
    ddsrt_iovec_t bytes;
};
