#include "tools/feed/ros2/Ros2Participant.h"

#include <malloc.h>

#include <memory>
#include <stdexcept>

namespace {

struct QosDeleter {
    void operator()(dds_qos_t* qos) const { dds_delete_qos(qos); }
};
using Qos = std::unique_ptr<dds_qos_t, QosDeleter>;

// ROS 2 writes XCDR1; Cyclone would pick XCDR2 for some types without being told.
Qos RosQos() {
    Qos qos(dds_create_qos());
    const dds_data_representation_id_t xcdr1 = DDS_DATA_REPRESENTATION_XCDR1;
    dds_qset_data_representation(qos.get(), 1, &xcdr1);
    return qos;
}

// Cyclone copies every sample into a fresh buffer of its own, on writing and on arrival,
// and the take into another: 6.9 MB for a 1920 x 1200 image. Above glibc's mapping
// threshold each would be fresh pages, faulted in one by one (on the receiving side by
// Cyclone's single delivery thread, half its time); kept in the heap and never trimmed,
// freed buffers are reused.
void KeepLargeBuffersInTheHeap() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

std::string Failure(const std::string& what, dds_return_t code) {
    return what + ": " + dds_strretcode(code);
}

}  // namespace

std::string DdsTopicName(const std::string& rosTopic) {
    return "rt" + (rosTopic.rfind('/', 0) == 0 ? rosTopic : "/" + rosTopic);
}

Ros2Participant::Ros2Participant(uint32_t domain) {
    KeepLargeBuffersInTheHeap();
    const dds_entity_t made = dds_create_participant(static_cast<dds_domainid_t>(domain), nullptr, nullptr);
    if (made < 0) {
        throw std::runtime_error(Failure("cannot join DDS domain " + std::to_string(domain), made) +
                                 " (check CYCLONEDDS_URI)");
    }
    participant = DdsEntity(made);
}

dds_entity_t Ros2Participant::Topic(const std::string& rosTopic, const dds_topic_descriptor_t* type) {
    const std::string name = DdsTopicName(rosTopic);
    const dds_entity_t topic = dds_create_topic(participant.Get(), type, name.c_str(), nullptr, nullptr);
    if (topic < 0) throw std::runtime_error(Failure("cannot make topic " + name, topic));
    return topic;
}

DdsEntity Ros2Participant::Reader(const std::string& rosTopic, const dds_topic_descriptor_t* type, int32_t depth) {
    const dds_entity_t topic = Topic(rosTopic, type);
    Qos qos = RosQos();
    dds_qset_reliability(qos.get(), DDS_RELIABILITY_BEST_EFFORT, 0);
    dds_qset_durability(qos.get(), DDS_DURABILITY_VOLATILE);
    dds_qset_history(qos.get(), DDS_HISTORY_KEEP_LAST, depth);
    const dds_entity_t reader = dds_create_reader(participant.Get(), topic, qos.get(), nullptr);
    if (reader < 0) throw std::runtime_error(Failure("cannot read " + DdsTopicName(rosTopic), reader));
    return DdsEntity(reader);
}

DdsEntity Ros2Participant::Writer(const std::string& rosTopic, const dds_topic_descriptor_t* type) {
    const dds_entity_t topic = Topic(rosTopic, type);
    Qos qos = RosQos();
    dds_qset_reliability(qos.get(), DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
    dds_qset_durability(qos.get(), DDS_DURABILITY_VOLATILE);
    dds_qset_history(qos.get(), DDS_HISTORY_KEEP_LAST, 1);
    const dds_entity_t writer = dds_create_writer(participant.Get(), topic, qos.get(), nullptr);
    if (writer < 0) throw std::runtime_error(Failure("cannot write " + DdsTopicName(rosTopic), writer));
    return DdsEntity(writer);
}
