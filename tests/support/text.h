// Small text helpers of the tests.
#pragma once

#include <string>

// Number of non-overlapping occurrences of needle in haystack.
int count_occurrences(const std::string &haystack, const std::string &needle);
