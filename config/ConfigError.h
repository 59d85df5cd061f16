#pragma once
#include <stdexcept>
#include <string>

// A configuration value that cannot be used: the message says where (a JSON
// pointer) and what was expected, as one line for the user.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
