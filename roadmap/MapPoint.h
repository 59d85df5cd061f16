#pragma once
#include <cstddef>

// A map point: easting and northing in metres, absolute UTM in the point's
// own zone (no local origin), narrowed to float.
struct MapPoint {
    float easting = 0.0f;
    float northing = 0.0f;
};

// The projected nodes of one way, in the way's node order, where its extract keeps
// them; may be empty.
struct Polyline {
    const MapPoint* first = nullptr;
    const MapPoint* last = nullptr;

    const MapPoint* begin() const { return first; }
    const MapPoint* end() const { return last; }
    size_t size() const { return static_cast<size_t>(last - first); }
    bool empty() const { return first == last; }
    const MapPoint& operator[](size_t i) const { return first[i]; }
    const MapPoint& front() const { return *first; }
    const MapPoint& back() const { return last[-1]; }
};
