// Small text helpers of the tests.
#include "support/text.h"

// Resumes after each whole match, so "aa" counts twice in "aaaa".
int count_occurrences(const std::string &haystack, const std::string &needle) {
    // An empty needle would match forever without advancing.
    if (needle.empty()) return 0;
    int count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++count;
    return count;
}
