#pragma once
#include <initializer_list>
#include <string>

#include "config/ConfigValues.h"

// Unknown keys are allowed, but one that is spelt like a known key the object lacks
// ("lidr" beside no "lidar") is taken as that key misspelt: reported at its own place,
// e.g. "/lidr: unknown key (did you mean /lidar?)", instead of through what it misses.
void RefuseMisspeltKeys(const ConfigField& object, std::initializer_list<const char*> known);

// True when `written` reads as `known` with a slip: the same letters in another case,
// or one edit (two for keys of five letters or more) of insertion, deletion,
// substitution or swapping two neighbours.
bool LooksMisspelt(const std::string& written, const std::string& known);
