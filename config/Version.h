#pragma once

// The release of every program built from these sources: the viewers and the feed.
inline constexpr const char* kKorvaneVersion = "0.1.0";
