#pragma once
#include <dds/dds.h>

#include <utility>

// Owns one DDS entity (a participant, topic, reader or writer) and deletes it, with
// what it contains, at the end. Move-only.
class DdsEntity {
public:
    DdsEntity() = default;
    explicit DdsEntity(dds_entity_t entity) : entity(entity) {}
    ~DdsEntity() {
        if (entity > 0) dds_delete(entity);
    }
    DdsEntity(DdsEntity&& other) noexcept : entity(std::exchange(other.entity, 0)) {}
    DdsEntity& operator=(DdsEntity&& other) noexcept {
        std::swap(entity, other.entity);
        return *this;
    }
    DdsEntity(const DdsEntity&) = delete;
    DdsEntity& operator=(const DdsEntity&) = delete;

    dds_entity_t Get() const { return entity; }

private:
    dds_entity_t entity = 0;
};
