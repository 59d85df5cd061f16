#pragma once

// The credit that OpenStreetMap's licence asks for on pictures of its data.
inline constexpr const char* kMapAttribution = "\u00a9 OpenStreetMap contributors";

// The credit in the window's bottom-right corner, light on a dark box that reads on both
// backgrounds; drawn with the rest of the interface, so P screenshots carry it.
void SubmitMapAttribution(int windowWidth, int windowHeight);
