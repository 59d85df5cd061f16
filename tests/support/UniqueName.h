#pragma once
#include <string>

// A name no other test run uses at the same time: the stem, this process's id and a counter.
std::string UniqueName(const std::string& stem);
std::wstring UniqueWideName(const std::string& stem);
