// Wall-clock figures of the character's operations on the virtual desktop,
// with what each hands to the display. Instruction counts, which do not
// depend on the machine's load, come from perchkin_icount under callgrind.
#include "ops.h"
#include "scene.h"

#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "l10n/strings.h"

#include <pm/virtual.h>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void runOp(benchmark::State& state, const bench::Op* op) {
    vdResetRecord();
    for (auto _ : state) {
        state.PauseTiming();
        op->prepare();
        state.ResumeTiming();
        op->run();
    }
    double n = double(state.iterations());
    state.counters["presents"] = double(vdPresentCount()) / n;
    state.counters["batches"] = double(vdBatchCount()) / n;
    state.counters["windows_moved"] = double(vdWindowsTouched()) / n;
}

// Every shipped language, switched to from English: the target is 30 ms each.
void langSwitchTo(benchmark::State& state, LONG index, LONG english) {
    for (auto _ : state) {
        state.PauseTiming();
        langSwitch(english);
        state.ResumeTiming();
        langSwitch(index);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!bench::sceneOpen(true)) {
        std::fprintf(stderr, "perchkin_bench: the scene could not be made\n");
        return 1;
    }
    for (const bench::Op& op : bench::ops())
        benchmark::RegisterBenchmark(op.name, runOp, &op);
    LONG english = bench::languageIndex("en");
    for (LONG i = 0; i < langGetCount(); ++i)
        benchmark::RegisterBenchmark((std::string("langswitch/") + langTable[i].name).c_str(),
                                     langSwitchTo, i, english)
            ->Unit(benchmark::kMillisecond);
    std::printf("character: %lu region windows, %lu meet the face\n", bench::characterPieces(),
                bench::facePieces());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::sceneClose();
    return 0;
}
