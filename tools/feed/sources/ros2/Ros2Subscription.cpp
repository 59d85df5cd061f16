/*
 * Ties one topic to its reader and to the console lines about it. It remembers the matched writer
 * count between calls, so that only changes are reported.
 */
#include "tools/feed/sources/ros2/Ros2Subscription.h"

namespace {

// A couple of samples: a reader that falls behind gets the newest, not a backlog.
constexpr int32_t kReaderDepth = 2;

}  // namespace

Ros2Subscription::Ros2Subscription(Ros2Participant& participant, const std::string& topic,
                                   const dds_topic_descriptor_t* type, Ros2Console& console)
    : topic(DdsTopicName(topic)), reader(participant.Reader(topic, type, kReaderDepth)), console(console) {}

// Only the steps between zero and non-zero print: counts of 0, 2, 1, 0, 1 give "found", nothing,
// "gone" and "back". A failed query returns early and keeps the remembered count for the next
// call.
void Ros2Subscription::CheckPublishers() {
    dds_subscription_matched_status_t status{};
    if (dds_get_subscription_matched_status(reader.Get(), &status) < 0) return;
    if (matched == 0 && status.current_count > 0) {
        console.Line("korvane-feed: ROS 2 " + topic + ": publisher " + (everMatched ? "back" : "found"));
        everMatched = true;
    } else if (matched > 0 && status.current_count == 0) {
        console.Line("korvane-feed: ROS 2 " + topic + ": publisher gone; the viewer keeps the last frame");
    }
    matched = status.current_count;
}

void Ros2Subscription::Refuse(const std::string& what, const std::string& why) {
    console.Fault("korvane-feed: ROS 2 " + topic + ": " + what + " refused: " + why);
}
