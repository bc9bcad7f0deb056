// fluid2d-recordbench: what recording costs a frame. One frame's input queries
// as the frame loop makes them with a mouse button held (Escape, A, both
// buttons, x and y for every particle, the space bar), answered by the
// scripted input directly and through the recorder, which writes to
// /dev/null. "still": the pointer stays put, so the recorder only counts the
// frame; "moving": the pointer moves before every frame and twice within it,
// so every frame writes lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "script/recorder.h"
#include "script/scriptedinput.h"

namespace {

using namespace fluid;
using namespace fluid::platform;
using fluid::script::recordinput;
using fluid::script::scriptedinput;

// A clock that never moves: the recorder's half-second writes are left to
// the end, as the frames here take microseconds.
class stillclock final : public clock {
public:
    std::uint32_t now() override { return 0; }
    void sleep(std::uint32_t) override {}
};

std::int64_t framequeries(input& in, int particles) {
    std::int64_t sum = in.keyhit(key_escape) + in.keydown(key_a);
    sum += in.buttondown(button_left) + in.buttondown(button_right);
    for (int i = 0; i < particles; ++i) sum += in.pointerx() + in.pointery();
    return sum + in.keyhit(key_space);
}

void BM_plain(benchmark::State& state) {
    scriptedinput in;
    in.leftdown = 1;
    const int n = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    int f = 0;
    for (auto _ : state) {
        if (moving) {
            in.px = f++ & 255;
            in.moveat(n / 2, 1, 2);
            in.moveat(n, 3, 4);
        }
        benchmark::DoNotOptimize(framequeries(in, n));
        in.endframe();
    }
}

void BM_recorded(benchmark::State& state) {
    scriptedinput live;
    live.leftdown = 1;
    stillclock c;
    std::string why;
    auto file = recordfile::create("/dev/null", why);
    if (!file) std::abort();
    recordinput in(live, c, file.get());
    const int n = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    int f = 0;
    for (auto _ : state) {
        if (moving) {
            live.px = f++ & 255;
            live.moveat(n / 2, 1, 2);
            live.moveat(n, 3, 4);
        }
        benchmark::DoNotOptimize(framequeries(in, n));
        live.endframe();
        in.endframe();
        if ((f & 63) == 0) file->flush();
    }
    in.finish();
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int moving : {0, 1})
        for (int n : {0, 1000, 5000, 20000}) b->Args({n, moving});
    b->ArgNames({"particles", "moving"});
}

BENCHMARK(BM_plain)->Apply(sizes);
BENCHMARK(BM_recorded)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
