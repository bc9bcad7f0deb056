#include "tools/replay/replay.h"

#include "platform/headless.h"
#include "platform/random.h"
#include "sim/frame.h"
#include "sim/records.h"

namespace fluid::replay {

namespace {
int& keystate(platform::scriptedinput& in, key which) {
    if (which == key::left) return in.leftdown;
    if (which == key::right) return in.rightdown;
    return in.adown;
}
}  // namespace

void dump(std::FILE* to) {
    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        const point& p = allpoints[i];
        std::fprintf(to, "%d %a %a %a %a %a %a %a %a %a %a %a %a %d\n", p.ID, static_cast<double>(p.x),
                     static_cast<double>(p.y), static_cast<double>(p.fx), static_cast<double>(p.fy),
                     static_cast<double>(p.vx), static_cast<double>(p.vy), static_cast<double>(p.ox),
                     static_cast<double>(p.oy), static_cast<double>(p.rho), static_cast<double>(p.rho_near),
                     static_cast<double>(p.press), static_cast<double>(p.press_near), p.neighborcnt);
    }
    std::fflush(to);
}

void run(const std::vector<command>& script, std::FILE* dumpto, platform::console& out) {
    resetworld();
    platform::scriptedinput in;
    platform::random rng;
    for (const command& c : script) {
        switch (c.what) {
            case op::point: {
                point& p = addparticle(c.x, c.y);
                if (c.hasfy) p.fy = c.fy;
                break;
            }
            case op::block:
                for (std::int32_t r = 0; r < c.rows; ++r)
                    for (std::int32_t col = 0; col < c.cols; ++col)
                        addparticle(static_cast<float>(c.bx + static_cast<double>(col) * c.gap),
                                    static_cast<float>(c.by + static_cast<double>(r) * c.gap));
                break;
            case op::pointer:
                in.px = c.px;
                in.py = c.py;
                break;
            case op::hold:
            case op::release:
                keystate(in, c.which) = c.what == op::hold ? 1 : 0;
                break;
            case op::hit:
                in.hit(c.which == key::space ? platform::key_space : platform::key_escape);
                break;
            case op::frames:
                for (std::int32_t f = 0; f < c.n; ++f)
                    if (!runframe(in, out, rng)) return;
                break;
            case op::dump:
                dump(dumpto);
                break;
        }
    }
}

}  // namespace fluid::replay
