#!/usr/bin/env python3
"""The panel's tool row and the obstacles in a frame saved by xprobe save.

toolrow.py button FRAME N      the centre of the N-th tool button (from 0)
                               as "X Y": the buttons are the runs of the
                               button colours on the row of the lit one
toolrow.py scene FRAME N       the centre of the N-th button (from 0) on
                               the row of the lit scene in the scene menu:
                               the second lit button by rows (the first is
                               the lit tool's)
toolrow.py field FRAME           a point in the Save field: left of the
                               first wide button (the Save button) under
                               the lit scene's row
toolrow.py wall FRAME X0 Y0 X1 Y1 T
                               checks that the wall's pixels (centres within
                               T/2 of the segment) are the obstacles' grey
                               or under a particle, and that no grey pixel
                               lies outside them; prints "ok" or what differs
"""
import sys

BUTTON = (35, 69, 109)   # Dear ImGui's dark style under Mesa
GREY = (64, 64, 64)      # the obstacles' colour


def load(path):
    with open(path, 'rb') as f:
        w, h = map(int, f.readline().split())
        data = f.read()
    return w, h, data


def at(frame, x, y):
    w, _, data = frame
    i = (y * w + x) * 3
    return tuple(data[i:i + 3])


def button(frame, n):
    w, h, _ = frame
    # The lit tool is the one pixel colour on the panel's rows that is a
    # button's but brighter; found as the first run, by rows, of a bluish
    # colour other than the plain buttons' that is at least 20 pixels wide.
    for y in range(h):
        x = 0
        while x < w:
            c = at(frame, x, y)
            if c != BUTTON and c[2] > 150 and c[2] > c[0] + 60:
                start = x
                while x < w and at(frame, x, y) == c:
                    x += 1
                if x - start >= 20:
                    return runs(frame, y + 4, n)
            x += 1
    sys.exit("no lit tool button")


def lit(c):
    return c != BUTTON and c[2] > 150 and c[2] > c[0] + 60


def scene(frame, n):
    w, h, _ = frame
    # The rows with a lit run of 20 pixels or more, in groups of rows
    # closer than a button's height (its text cuts the runs of its middle
    # rows): the lit tool's, then the lit scene's.
    groups, last = [], -100
    for y in range(h):
        x, found = 0, False
        while x < w and not found:
            c = at(frame, x, y)
            if lit(c):
                start = x
                while x < w and at(frame, x, y) == c:
                    x += 1
                found = x - start >= 20
            x += 1
        if found:
            if y > last + 12:
                groups.append(y)
            last = y
    if len(groups) < 2:
        sys.exit("no lit scene button")
    if n < 0:
        return groups[1]
    # The small buttons' text starts near their top: their first row but
    # one is of the buttons' colours alone.
    runs(frame, groups[1] + 1, n)


def field(frame):
    w, h, _ = frame
    for y in range(scene(frame, -1) + 20, h):
        x = 0
        while x < w:
            if at(frame, x, y) == BUTTON:
                start = x
                while x < w and at(frame, x, y) == BUTTON:
                    x += 1
                if x - start >= 80:
                    print(start - 60, y + 6)
                    return
            x += 1
    sys.exit("no Save button under the scene menu")


def runs(frame, y, n):
    w, _, _ = frame
    found, x = [], 0
    while x < w:
        c = at(frame, x, y)
        if c == BUTTON or (c[2] > 150 and c[2] > c[0] + 60):
            start = x
            while x < w and at(frame, x, y) == c:
                x += 1
            if x - start >= 20:
                found.append((start + x) // 2)
        x += 1
    if n >= len(found):
        sys.exit("only %d tool buttons on row %d" % (len(found), y))
    print(found[n], y)


def wall(frame, x0, y0, x1, y1, t):
    w, h, _ = frame
    r = t / 2
    ux, uy = x1 - x0, y1 - y0
    l2 = ux * ux + uy * uy

    def inside(px, py):
        wx, wy = px - x0, py - y0
        s = 0 if l2 == 0 else min(1, max(0, (wx * ux + wy * uy) / l2))
        dx, dy = px - (x0 + s * ux), py - (y0 + s * uy)
        return dx * dx + dy * dy <= r * r

    missing = stray = 0
    for y in range(h):
        for x in range(w):
            c = at(frame, x, y)
            shape = inside(x + 0.5, y + 0.5)
            if shape and c != GREY and c[0] < 77:
                missing += 1
            if not shape and c == GREY:
                stray += 1
    print("ok" if missing == 0 and stray == 0 else "missing=%d stray=%d" % (missing, stray))


if __name__ == '__main__':
    frame = load(sys.argv[2])
    if sys.argv[1] == 'button':
        button(frame, int(sys.argv[3]))
    elif sys.argv[1] == 'scene':
        scene(frame, int(sys.argv[3]))
    elif sys.argv[1] == 'field':
        field(frame)
    else:
        wall(frame, *map(float.fromhex, sys.argv[3:8]))
