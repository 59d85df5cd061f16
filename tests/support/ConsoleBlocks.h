#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "support/Process.h"

// How many times `what` stands in `text`.
size_t Occurrences(const std::string& text, const std::string& what);

// True when `text` stands in `block` and the line it is on has ended.
bool HasWholeLine(const std::string& block, const std::string& text);

// Reads the child's standard output until more than `before` blocks opened by `head`
// have been printed and `complete` accepts the latest one (the text from the last
// `head` on); returns that block, or "" when the output ends or no line comes within
// `lineTimeoutSeconds`.
std::string NextBlock(ChildProcess& child, const std::string& head, size_t before,
                      const std::function<bool(const std::string&)>& complete, double lineTimeoutSeconds);
