#include "arith_world.h"

#include "platform/console.h"
#include "platform/random.h"
#include "script/scriptedinput.h"
#include "sim/frame.h"
#include "sim/records.h"
#include "sim/step.h"

namespace fluid {
namespace {

class keptconsole final : public platform::console {
public:
    void printline(const std::string& text) override { lines += text + "\n"; }
    std::string lines;
};

script::scriptedinput keys;
platform::random rng;

}  // namespace

void arithreset() {
    resetworld();
    keys = script::scriptedinput();
    rng = platform::random();
}

void arithadd(float x, float y, float fy) { addparticle(x, y).fy = fy; }

std::string arithrun(const arithframe& f, std::int32_t cap) {
    keys.px = f.px;
    keys.py = f.py;
    keys.leftdown = f.left;
    keys.rightdown = f.right;
    keys.adown = f.a;
    if (f.space) keys.hit(platform::key_space);
    keptconsole out;
    if (keys.adown && lastpoint + 1 + pourcount <= cap) pour(keys, rng);
    step(keys, out);
    return out.lines;
}

std::string arithstate() {
    std::string s;
    for (std::int32_t i = 0; i <= lastpoint; ++i) s.append(reinterpret_cast<const char*>(&allpoints[i]), sizeof(point));
    return s;
}

}  // namespace fluid
