/*
 * Finds the built-in scenes by name, reads one into commands, carries commands out on a world, and
 * turns a world's state back into commands. scenecommands reads a scene's text and refuses
 * whatever setsup does not list; carryout applies such a list strictly in order. carryout reports
 * nothing and passes over an op it has no case for, so an op added to setsup needs a case there
 * too. boxlines goes the other way and yields parameters, obstacles and sources, but no particles.
 */
#include "script/scenes.h"

#include <algorithm>

#include "script/commands.h"
#include "script/frame.h"
#include "script/reader.h"
#include "sim/scene.h"

namespace fluid::script {

const scenedef* findscene(std::string_view name) {
    for (std::size_t i = 0; i < builtinscenecount; ++i)
        if (name == builtinscenes[i].name) return &builtinscenes[i];
    return nullptr;
}

std::string scenelist() {
    std::size_t width = 0;
    // The longest name plus two sets the column, so the subtraction below cannot wrap: names of 4
    // and 8 letters give width 10 and are padded with 6 and 2 spaces.
    for (std::size_t i = 0; i < builtinscenecount; ++i)
        width = std::max(width, std::string_view(builtinscenes[i].name).size() + 2);
    std::string text;
    for (std::size_t i = 0; i < builtinscenecount; ++i) {
        const std::string name = builtinscenes[i].name;
        text += name + std::string(width - name.size(), ' ') + builtinscenes[i].about + "\n";
    }
    return text;
}

std::string unknownscene(std::string_view name) {
    std::string text = "unknown scene '" + std::string(name) + "' (";
    for (std::size_t i = 0; i < builtinscenecount; ++i)
        text += std::string(i == 0 ? "" : ", ") + builtinscenes[i].name;
    return text + ")";
}

namespace {
// An op not listed falls to the default and is refused, so a new one stays out of scenes until it
// is added here.
bool setsup(op what) {
    switch (what) {
        case op::point: case op::block: case op::start: case op::setgravity: case op::setstiffness:
        case op::setnearstiffness: case op::setrestdensity: case op::setviscosity: case op::setdefault:
        case op::wall: case op::disc: case op::erase: case op::clear: case op::emit: case op::stopemit:
        case op::clearemitters:
            return true;
        default:
            return false;
    }
}
}  // namespace

bool scenecommands(const scenedef& s, std::vector<command>& lines, std::string& why) {
    scripterror err;
    lines.clear();
    if (!readscript(s.text, lines, err)) {
        why = std::string("the scene ") + s.name + ": line " + std::to_string(err.line) + ": " + err.message;
        return false;
    }
    for (const command& c : lines) {
        if (setsup(c.what)) continue;
        // c refers into lines, so the message is built before the list is cleared.
        why = std::string("the scene ") + s.name + ": line " + std::to_string(c.line) + ": '" +
              definition(c.what).name + "' has no place in a scene";
        lines.clear();
        return false;
    }
    return true;
}

void carryout(const std::vector<command>& lines, world& w, random& rng) {
    for (const command& c : lines) {
        switch (c.what) {
            case op::point: {
                point& p = addparticle(w, c.x, c.y);
                // Without a given value, fy keeps what addparticle left there.
                if (c.hasfy) p.fy = c.fy;
                break;
            }
            case op::block: block(w, c.bx, c.by, c.cols, c.rows, c.gap); break;
            case op::start: startscene(w, rng); break;
            case op::setgravity:
            case op::setstiffness:
            case op::setnearstiffness:
            case op::setrestdensity:
            case op::setviscosity:
            case op::setdefault: applyset(c, w.params); break;
            case op::wall:
            case op::disc:
            case op::erase:
            case op::clear: applyobstacle(c, w); break;
            case op::emit:
            case op::stopemit:
            case op::clearemitters: applyemitter(c, w); break;
            // setsup does not admit reset, so this case serves lists that did not come through
            // scenecommands.
            case op::reset: reset(w, rng); break;
            default: break;
        }
    }
}

std::vector<command> boxlines(const world& w) {
    std::vector<command> lines = setcommands(parameters(), w.params);
    for (const obstacle& o : w.obstacles.shapes()) {
        command c;
        c.x = o.x0;
        c.y = o.y0;
        // A disc is a wall whose ends coincide; a wall's half thickness
        // doubles back exactly.
        if (o.x0 == o.x1 && o.y0 == o.y1) {
            // size is the radius for a disc but the full thickness for a wall: an r of 2.5 becomes
            // 2.5 here and 5 below.
            c.what = op::disc;
            c.size = o.r;
        } else {
            c.what = op::wall;
            c.x1 = o.x1;
            c.y1 = o.y1;
            c.size = o.r * 2;
        }
        lines.push_back(c);
    }
    for (const emitter& e : w.emitters.sources()) {
        command c;
        c.what = op::emit;
        c.x = e.x;
        c.y = e.y;
        // In an emit command x1 and y1 carry vx and vy, not a far end as in a wall.
        c.x1 = e.vx;
        c.y1 = e.vy;
        c.n = e.rate;
        lines.push_back(c);
    }
    return lines;
}

}  // namespace fluid::script
