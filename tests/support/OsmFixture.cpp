/*
 * Keeps a small OSM XML file on disk for the life of an object, and builds the node, way and tag
 * strings that its body is joined from.
 */
#include "support/OsmFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

// Two fixtures alive in one process need different names, or they share one file.
OsmFixture::OsmFixture(const std::string& name, const std::string& body)
    : path(::testing::TempDir() + std::to_string(getpid()) + "_" + name) {
    std::ofstream out(path);
    out << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"test\">\n" << body << "</osm>\n";
}

OsmFixture::~OsmFixture() {
    std::remove(path.c_str());
}

std::string OsmNode(long id, double latitude, double longitude) {
    std::ostringstream s;
    // The default of six significant digits would turn 48.1234567 into 48.1235 and shift the node
    // by metres.
    s.precision(12);
    s << " <node id=\"" << id << "\" version=\"1\" lat=\"" << latitude << "\" lon=\"" << longitude << "\"/>\n";
    return s.str();
}

std::string OsmWay(long id, const std::vector<long>& nodeRefs, const std::string& tags) {
    std::string s = " <way id=\"" + std::to_string(id) + "\" version=\"1\">";
    for (long ref : nodeRefs) s += "<nd ref=\"" + std::to_string(ref) + "\"/>";
    return s + tags + "</way>\n";
}

std::string OsmHighway(const std::string& value) {
    return "<tag k=\"highway\" v=\"" + value + "\"/>";
}
