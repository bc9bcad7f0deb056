/*
 * Walks a world read-only and reports the first thing found wrong as a short text, with the index
 * of the cell or particle where there is one. The two checks test cell counts, particle ids and
 * record positions before indexing with them, so a damaged one ends in a message. The comparison
 * and the byte dump make no such tests and need worlds whose counts and record places are valid.
 * Both blank out where records lie and reach them by slot, so they depend on the same state.
 */
#include "sim/invariants.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fluid {

namespace {
std::string at(const char* what, long long i) { return std::string(what) + " " + std::to_string(i); }
}  // namespace

std::string checkbinned(const world& w) {
    std::vector<unsigned char> seen(static_cast<std::size_t>(w.lastpoint + 1), 0);
    for (std::size_t c = 0; c < w.cells.size(); ++c) {
        const grid& g = w.cells[c];
        // At least three slots must stay free, the room integrate leaves: 7 particles in 10 slots
        // pass, 8 do not. The signed cast makes a list shorter than three slots fail even when the
        // cell is empty.
        if (g.numpoints < 0 || g.numpoints > static_cast<std::int32_t>(g.points.size()) - 3)
            return at("bad numpoints in cell", static_cast<long long>(c));
        for (std::int32_t s = 0; s < g.numpoints; ++s) {
            const std::int32_t id = g.points[static_cast<std::size_t>(s)];
            if (id < 0 || id > w.lastpoint) return at("cell holds a dead particle, cell", static_cast<long long>(c));
            // Strictly ascending, so a repeat within one cell fails here; the test on `seen`
            // catches a particle filed in two cells.
            if (s > 0 && g.points[static_cast<std::size_t>(s - 1)] >= id)
                return at("cell out of index order, cell", static_cast<long long>(c));
            if (seen[static_cast<std::size_t>(id)]++) return at("particle binned twice:", id);
        }
    }
    for (std::int32_t i = 0; i <= w.lastpoint; ++i)
        if (!seen[static_cast<std::size_t>(i)]) return at("particle not binned:", i);
    return {};
}

std::string checkstepped(const world& w) {
    if (w.nextid != w.lastpoint + 1) return "w.nextid differs from the particle count";
    if (w.pairtests != 0 || w.pairhits != 0) return "pair counters not reset";
    for (std::size_t c = 0; c < w.cells.size(); ++c)
        if (w.cells[c].numpoints != 0) return at("cell not emptied:", static_cast<long long>(c));
    const auto stored = static_cast<long long>(w.neighbors.size());
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        const point& p = w.allpoints[i];
        if (p.ID != i) return at("ID differs from index at", i);
        if (p.neighborcnt < 0) return at("negative neighborcnt at", i);
        if (p.neighborcnt == 0) continue;
        // Records lie in up to two runs. With neighborcnt 5 and nbrsplit 3, slots 0 to 2 start at
        // nbrfirst and slots 3 and 4 at nbrsecond. When nbrsplit reaches neighborcnt the second
        // run is empty and nbrsecond is not examined.
        const long long first = std::min<long long>(p.nbrsplit, p.neighborcnt);
        const long long second = p.neighborcnt - first;
        if (p.nbrsplit < 1 || p.nbrfirst < 0 || p.nbrfirst + first > stored ||
            (second > 0 && (p.nbrsecond < 0 || p.nbrsecond + second > stored)))
            return at("neighborcnt does not match the records held by", i);
        for (std::int32_t s = 0; s < p.neighborcnt; ++s) {
            const long long pos = s < p.nbrsplit ? p.nbrfirst + s : p.nbrsecond + (s - p.nbrsplit);
            const std::int32_t j = w.neighbors[static_cast<std::size_t>(pos)].j;
            if (j < 0 || j > w.lastpoint || j == i) return at("record names a bad particle, holder", i);
        }
    }
    return {};
}

namespace {

// A particle's fields but where its records lie.
point placeless(const point& p) {
    point q = p;
    q.nbrfirst = q.nbrsplit = q.nbrsecond = 0;
    return q;
}

// Needs equal neighborcnt in both worlds, since only a's is read; difference compares the
// particles' fields first.
bool samerecords(const world& a, const world& b, std::int32_t i) {
    const point &p = a.allpoints[i], &q = b.allpoints[i];
    for (std::int32_t s = 0; s < p.neighborcnt; ++s)
        if (std::memcmp(&a.neighbors[recordat(p, s)], &b.neighbors[recordat(q, s)], sizeof(storedrecord)) != 0)
            return false;
    return true;
}

}  // namespace

std::string difference(const world& a, const world& b) {
    if (a.lastpoint != b.lastpoint) return "particle counts";
    if (a.pairtests != b.pairtests || a.pairhits != b.pairhits) return "pair counters";
    if (a.neighbors.size() != b.neighbors.size()) return "record counts";
    for (std::int32_t i = 0; i <= a.lastpoint; ++i) {
        const point p = placeless(a.allpoints[i]), q = placeless(b.allpoints[i]);
        // Compares bits, not values: 0.0 and -0.0 differ, while NaNs with the same bits agree.
        if (std::memcmp(&p, &q, sizeof(point)) != 0) return at("particle", i);
        if (!samerecords(a, b, i)) return at("records of particle", i);
    }
    for (std::size_t c = 0; c < a.cells.size(); ++c) {
        const grid &ga = a.cells[c], &gb = b.cells[c];
        // The room of a cell's list counts as state, but what stands in slots past numpoints does
        // not.
        if (ga.numpoints != gb.numpoints || ga.points.size() != gb.points.size() ||
            !std::equal(ga.points.begin(), ga.points.begin() + ga.numpoints, gb.points.begin()))
            return at("cell", static_cast<long long>(c));
    }
    return {};
}

std::string statebytes(const world& w) {
    std::string s;
    auto put = [&s](const void* p, std::size_t n) { s.append(static_cast<const char*>(p), n); };
    put(&w.lastpoint, sizeof w.lastpoint);
    put(&w.pairtests, sizeof w.pairtests);
    put(&w.pairhits, sizeof w.pairhits);
    const std::size_t records = w.neighbors.size();
    put(&records, sizeof records);
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        const point& p = w.allpoints[i];
        const point q = placeless(p);
        put(&q, sizeof q);
        // Slot order, not store order. The neighborcnt just written within q tells how many
        // records follow, so different states cannot run together into the same bytes.
        for (std::int32_t slot = 0; slot < p.neighborcnt; ++slot)
            put(&w.neighbors[recordat(p, slot)], sizeof(storedrecord));
    }
    for (const grid& g : w.cells) {
        const std::size_t room = g.points.size();
        put(&g.numpoints, sizeof g.numpoints);
        put(&room, sizeof room);
        put(g.points.data(), sizeof(std::int32_t) * static_cast<std::size_t>(g.numpoints));
    }
    return s;
}

}  // namespace fluid
