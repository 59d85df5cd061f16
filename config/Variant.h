#pragma once

// Everything that sets tessmar (these sources built with TESSMAR defined) apart
// from korvane. Behaviour branches on these with `if constexpr`; `#ifdef TESSMAR`
// is left only where a data layout or a signature differs: GroundPlane, the
// configuration's map members, RoadMap's constructor and Update.
namespace variant {

#ifdef TESSMAR
inline constexpr bool kTessmar = true;
#else
inline constexpr bool kTessmar = false;
#endif

// The program's name in its usage and version lines.
inline constexpr const char* kProgramName = kTessmar ? "tessmar" : "korvane";
// Space and m switch the background between black and white; tessmar stays white.
inline constexpr bool kBackgroundToggle = !kTessmar;
// The ground fit's inlier band and the ground colouring's band, in metres.
inline constexpr float kMaxDistance = kTessmar ? 0.4f : 0.2f;
// The least distance between any two of a ground sample's three points, in metres.
inline constexpr float kMinSampleSpacing = kTessmar ? 10.0f : 1.0f;
// The fitted plane carries its implicit form A·x + B·y + C·z + D = 0, and the fit prints it.
inline constexpr bool kImplicitCoefficients = !kTessmar;
// The road map is drawn on the fitted ground plane.
inline constexpr bool kPlaneReachesRoadMap = !kTessmar;
// The vehicle track prints every heading it takes and every step too short for one.
inline constexpr bool kPrintsHeadings = kTessmar;

// tessmar reads no map section: its extract (relative to the working directory)
// and its metadata names are fixed.
inline constexpr const char* kFixedMapPath = "G:\\Budapest.osm.pbf";
inline constexpr const wchar_t* kFixedMetadataFlag = L"meta_flag";
inline constexpr const wchar_t* kFixedMetadataBuffers[2] = {L"meta_0", L"meta_1"};

}  // namespace variant
