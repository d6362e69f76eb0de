#include "dos/wildcard.h"

#include <cstring>

namespace pm {
namespace {
char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool wildcardMatch(const char* pattern, const char* name) {
    // "*.*" means every name, with or without a dot.
    if (std::strcmp(pattern, "*.*") == 0) return true;
    // Greedy match with one backtrack point: linear in practice, never recursive.
    const char* p = pattern;
    const char* n = name;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && fold(*p) == fold(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0';
}
} // namespace pm
