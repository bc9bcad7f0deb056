#!/usr/bin/env python3
"""The panel's tool row and the obstacles in a frame saved by xprobe save.

toolrow.py button FRAME N      the centre of the N-th tool button (from 0)
                               as "X Y": the buttons are the runs of the
                               button colours on the row of the lit one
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
    else:
        wall(frame, *map(float.fromhex, sys.argv[3:8]))
