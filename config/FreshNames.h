#pragma once
#include <nlohmann/json.hpp>
#include <string>

// Shared-memory names for configurations the programs write themselves.

// `stem`, an underscore, eight random hex digits and an underscore ("kitti_1f3a9c0e_"):
// random and time-seeded, so that two configurations made at once still differ.
std::string FreshNamePrefix(const std::string& stem);
// A device's buffer pair: prefix + stem + "_0" and "_1".
nlohmann::json FreshNamePair(const std::string& prefix, const std::string& stem);
