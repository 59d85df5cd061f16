/*
 * Loads the map, follows the vehicle through its metadata records and draws the roads around it.
 * Update stores the frame's matrix and, when the metadata flag has changed and the record carries
 * a position, hands that to the track and measures the distance to the nearest way. Render then
 * works from that stored state: it picks the ways to draw, joins them into runs and issues one
 * draw per run. It ends with the program, vertex array and texture units unbound.
 */
#include "roadmap/RoadMap.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <numeric>

#include "config/Variant.h"
#include "formats/VehicleMetadata.h"
#include "roadmap/MapToClip.h"
#include "roadmap/SegmentRuns.h"

#ifdef TESSMAR
// The track gets the member, not the parameter of the same name, which has been moved from by
// then.
RoadMap::RoadMap(Console console) : console(std::move(console)), track(this->console) {
    Load(DeviceConfig{variant::kFixedMetadataFlag,
                      {{variant::kFixedMetadataBuffers[0], variant::kFixedMetadataBuffers[1]}}},
         variant::kFixedMapPath);
}

void RoadMap::Update(const glm::mat4& frameViewProjection) {
    Follow(frameViewProjection);
}
#else
RoadMap::RoadMap(const DeviceConfig& map, const std::string& mapPath, Console console)
    : console(std::move(console)), track(this->console) {
    Load(map, mapPath);
}

void RoadMap::Update(const glm::mat4& frameViewProjection, const GroundPlane& plane) {
    // Stored first, because Follow passes its normal to the track.
    groundPlane = plane;
    Follow(frameViewProjection);
}
#endif

void RoadMap::Load(const DeviceConfig& metadata, const std::string& mapPath) {
    roadProgram = BuildProgram("shaders/road.vert", "shaders/road.frag", {}, console);  // no vertex attributes
    auto layer = std::make_unique<RoadLayer>();
    layer->Load(mapPath);  // on failure the layer is released here, with the context current
    layers.push_back(std::move(layer));
    metadataShm = std::make_unique<SHMManager>(metadata.flagName, metadata.bufferPairs, sizeof(VehicleMetadata));
}

RoadMap::~RoadMap() {
    // Explicit, because members are destroyed in reverse order of declaration, which would release
    // the metadata reader before the layers.
    layers.clear();
    metadataShm.reset();
}

void RoadMap::Follow(const glm::mat4& frameViewProjection) {
    viewProjection = frameViewProjection;
    // Without a new record the track and the distance keep their last values, while the matrix
    // above is already current.
    if (!metadataShm->FlagChanged()) return;
    VehicleMetadata record;
    metadataShm->ReadBuffer(&record, 0);  // a failed read leaves the record all zero
    if (!CarriesPosition(record)) return;
    track.Accept(record.latitude, record.longitude, groundPlane.normal);
    nearestWayMetres = std::numeric_limits<float>::infinity();
    for (const std::unique_ptr<RoadLayer>& layer : layers)
        nearestWayMetres = std::min(nearestWayMetres, layer->wayGrid.DistanceToNearestWay(track.currLocation));
}

void RoadMap::Render() {
    glUseProgram(roadProgram.Name());
    glUniformMatrix4fv(roadProgram.UniformLocation("mvp"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniformMatrix4fv(roadProgram.UniformLocation("map_rot"), 1, GL_FALSE, glm::value_ptr(track.mapRot));
    glUniform2f(roadProgram.UniformLocation("curr_location"), track.currLocation.easting, track.currLocation.northing);
    glm::vec4 plane(0.0f);
    if constexpr (variant::kPlaneReachesRoadMap) {
        // A zero normal marks a plane that is not fitted; all four coefficients then stay zero.
        if (groundPlane.normal != glm::vec3(0.0f)) plane = ImplicitCoefficients(groundPlane);
        glUniform4fv(roadProgram.UniformLocation("plane"), 1, glm::value_ptr(plane));
    }
    const glm::dmat4 toClip = MapToClip(viewProjection, track.mapRot, plane);
    // The layer's texture buffers on units 0 to 2.
    glUniform1i(roadProgram.UniformLocation("segments"), 0);
    glUniform1i(roadProgram.UniformLocation("segmentWays"), 1);
    glUniform1i(roadProgram.UniformLocation("styles"), 2);
    for (const std::unique_ptr<RoadLayer>& layer : layers) {
        if (cullWays) {
            layer->wayGrid.CollectVisible(track.currLocation, toClip, visibleWays);
        } else {
            // Lists every way, 0 to polylineCount - 1, so that both cases go through the same run
            // building.
            visibleWays.resize(static_cast<size_t>(std::max(layer->polylineCount, 0)));
            std::iota(visibleWays.begin(), visibleWays.end(), 0);
        }
        const GLuint textures[] = {layer->endTexture.Name(), layer->wayTexture.Name(), layer->styleTexture.Name()};
        for (GLenum unit = 0; unit < 3; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_BUFFER, textures[unit]);
        }
        glBindVertexArray(layer->vertexArray.Name());
        // Six vertices per segment: a run of 3 segments starting at segment 10 draws 18 vertices
        // from vertex 60.
        for (const SegmentRun& run : SegmentRuns(layer->segmentStarts, visibleWays, runs))
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first * 6), static_cast<GLsizei>(run.count * 6));
        glBindVertexArray(0);
        // Counts 2, 1, 0 with an unsigned unit, which leaves texture unit 0 active.
        for (GLenum unit = 3; unit-- > 0;) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_BUFFER, 0);
        }
    }
    glUseProgram(0);
}
