#pragma once
#include <string>
#include <vector>

// A small .osm file written for one test (under the test temp dir, with the
// pid in its name) and removed when the fixture goes.
class OsmFixture {
public:
    OsmFixture(const std::string& name, const std::string& body);
    ~OsmFixture();
    OsmFixture(const OsmFixture&) = delete;
    OsmFixture& operator=(const OsmFixture&) = delete;

    const std::string path;
};

// Elements of the file body.
std::string OsmNode(long id, double latitude, double longitude);
std::string OsmWay(long id, const std::vector<long>& nodeRefs, const std::string& tags = "");
std::string OsmHighway(const std::string& value);
