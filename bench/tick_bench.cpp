// Wall-clock figures of the character's operations on the virtual desktop,
// with what each hands to the display. Instruction counts, which do not
// depend on the machine's load, come from perchkin_icount under callgrind.
#include "ops.h"
#include "scene.h"

#include "backend/sources/answers.h"
#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "l10n/strings.h"

#include <pm/virtual.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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

// sway's tree with `views` windows, each as sway 1.7 describes one (titles
// of 60 characters), or, with `views` 0, as many as fit in the longest
// answer read. The program waits while an answer is parsed: the target is
// under 50 ms even at the limit.
std::string swayTree(int views) {
    const std::string head = R"({ "id": 1, "type": "root", "name": "root", "rect": { "x": 0, "y": 0, "width": 1280, )"
                             R"("height": 1024 }, "nodes": [ { "id": 3, "type": "output", "name": "HEADLESS-1", )"
                             R"("rect": { "x": 0, "y": 0, "width": 1280, "height": 1024 }, "nodes": [ )";
    const std::string workspace = R"({ "id": 4, "type": "workspace", "name": "1", "nodes": [ )";
    const std::string tail = R"( ], "floating_nodes": [ ] } ], "floating_nodes": [ ] })";
    const std::string view =
        R"({ "id": 11, "type": "con", "orientation": "none", "percent": 0.5, "urgent": false, "marks": [ ], )"
        R"("focused": false, "layout": "none", "border": "normal", "current_border_width": 2, "rect": { "x": 0, )"
        R"("y": 63, "width": 1280, "height": 480 }, "deco_rect": { "x": 0, "y": 0, "width": 1280, "height": 27 }, )"
        R"("window_rect": { "x": 2, "y": 0, "width": 1276, "height": 478 }, "geometry": { "x": 0, "y": 0, )"
        R"("width": 1276, "height": 478 }, "name": "a window's title, as long as a browser tab's often is", )"
        R"("window": null, "nodes": [ ], "floating_nodes": [ ], "focus": [ ], "fullscreen_mode": 0, "sticky": )"
        R"(false, "pid": 4242, "app_id": "foot", "visible": true, "max_render_time": 0, "shell": "xdg_shell", )"
        R"("inhibit_idle": false, "idle_inhibitors": { "user": "none", "application": "none" } })";
    // Ten workspaces, as many windows on each.
    std::string text = head;
    for (int w = 0; w < 10; ++w) {
        text += (w ? " ] }, " : "") + workspace;
        for (int v = 0; views ? v < views / 10 : text.size() + 2 * view.size() < pm::kMaxAnswer * (w + 1) / 10; ++v)
            text += (v ? ", " : "") + view;
    }
    return text + " ] }" + tail;
}

void readSwayTree(benchmark::State& state, int views) {
    std::string text = swayTree(views);
    size_t windows = 0;
    for (auto _ : state) {
        pm::SwayTree t;
        benchmark::DoNotOptimize(pm::readSwayTree(text, t));
        windows = t.windows.size();
    }
    state.counters["bytes"] = double(text.size());
    state.counters["windows"] = double(windows);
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
    benchmark::RegisterBenchmark("answers/sway-tree/200-windows", readSwayTree, 200)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("answers/sway-tree/at-limit", readSwayTree, 0)->Unit(benchmark::kMillisecond);
    std::printf("character: %lu region windows, %lu meet the face\n", bench::characterPieces(),
                bench::facePieces());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::sceneClose();
    return 0;
}
