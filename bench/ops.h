// The operations the benchmarks measure, each on the perched scene, shared by
// the Google Benchmark binary and the instruction counter.
#pragma once

#include <pm/pm.h>

#include <string>
#include <vector>

namespace bench {

struct Op {
    const char* name;
    const char* what;
    bool langs;        // needs the shipped languages loaded
    void (*prepare)(); // before each run, not counted
    void (*run)();     // what is counted
};

// Every operation that exists in this build.
const std::vector<Op>& ops();
const Op* findOp(const std::string& name);

// The region windows of the character that meet the face, and all of them.
unsigned long facePieces();
unsigned long characterPieces();

// Index of a shipped language; -1 when it is not loaded.
LONG languageIndex(const char* name);

} // namespace bench
