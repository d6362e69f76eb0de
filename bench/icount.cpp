// Counts the instructions of one operation on the perched scene. Run under
// valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no (bench/run
// does): each operation is counted over `repeat` runs and dumped as
// "<name>/<repeat>". Without valgrind it just runs them, which keeps it from
// rotting. With --time it prints the wall-clock and CPU milliseconds of the
// first language switch of a process instead (fonts not yet opened).
#include "ops.h"
#include "scene.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include "l10n/langchoice.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <time.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: perchkin_icount [--repeat N] [op...]\n"
                         "       perchkin_icount --time LANG   first switch to LANG: wall and CPU ms\n"
                         "       perchkin_icount --list\n");
    return 2;
}

int timeFirstSwitch(const char* lang) {
    if (!bench::sceneOpen(true)) return 1;
    LONG index = bench::languageIndex(lang);
    if (index < 0) {
        std::fprintf(stderr, "perchkin_icount: no language %s\n", lang);
        bench::sceneClose();
        return 1;
    }
    timespec c0, c1;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    auto t0 = std::chrono::steady_clock::now();
    langSwitch(index);
    auto t1 = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    double cpu = (c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6;
    std::printf("%s %.3f %.3f\n", lang, std::chrono::duration<double, std::milli>(t1 - t0).count(),
                cpu);
    bench::sceneClose();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int repeat = 100;
    std::vector<const bench::Op*> chosen;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--time") && i + 1 < argc) {
            return timeFirstSwitch(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--list")) {
            for (const bench::Op& op : bench::ops()) std::printf("%s\t%s\n", op.name, op.what);
            return 0;
        } else if (const bench::Op* op = bench::findOp(argv[i])) {
            chosen.push_back(op);
        } else {
            return usage();
        }
    }
    if (repeat < 1) return usage();
    if (chosen.empty())
        for (const bench::Op& op : bench::ops()) chosen.push_back(&op);

    if (!bench::sceneOpen(true)) {
        std::fprintf(stderr, "perchkin_icount: the scene could not be made\n");
        return 1;
    }
    CALLGRIND_START_INSTRUMENTATION;
    for (const bench::Op* op : chosen) {
        // Warm: caches filled, fonts opened, the branch of the op taken once.
        for (int i = 0; i < 4; ++i) {
            op->prepare();
            op->run();
        }
        CALLGRIND_ZERO_STATS;
        for (int i = 0; i < repeat; ++i) {
            op->prepare();
            CALLGRIND_TOGGLE_COLLECT;
            op->run();
            CALLGRIND_TOGGLE_COLLECT;
        }
        std::string dump = std::string(op->name) + "/" + std::to_string(repeat);
        CALLGRIND_DUMP_STATS_AT(dump.c_str());
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    bench::sceneClose();
    return 0;
}
