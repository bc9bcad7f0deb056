"""fluid2d.World: the goldens' bytes, the arrays against the dump, the
library's messages in the exceptions, the interpreter's lock while stepping.

Runs on whichever fluid2d is imported: the build tree's (PYTHONPATH=BUILD/python)
or the installed one."""
import os
import pathlib
import threading
import time

import numpy as np
import pytest

import fluid2d

GOLDEN = pathlib.Path(os.environ.get("FLUID2D_TESTDATA", pathlib.Path(__file__).parents[2] / "testdata")) / "golden"
SCRIPTS = sorted(GOLDEN.glob("*.rp"))

SCENE = """block 300 500 20 12 6
frames 30
pointer 400 600
hold left
frames 5
release left
hold a
frames 3
release a
hit space
frames 1
"""


def test_goldens_are_found():
    assert len(SCRIPTS) >= 5, GOLDEN


@pytest.mark.parametrize("script", SCRIPTS, ids=lambda p: p.stem)
@pytest.mark.parametrize("threads", [1, 3])
def test_golden_bytes(script, threads):
    want = script.with_suffix(".out").read_bytes()
    whole = fluid2d.World(threads)
    whole.runscript(script.read_text())
    assert whole.output.encode() == want
    lines = fluid2d.World(threads)
    for line in script.read_text().splitlines():
        if lines.command(line):
            break
    assert lines.output.encode() == want


def parsedump(text):
    rows = [line.split() for line in text.splitlines()]
    ids = np.array([int(r[0]) for r in rows], dtype=np.int32)
    fields = np.array([[float.fromhex(v) for v in r[1:13]] for r in rows], dtype=np.float32)
    counts = np.array([int(r[13]) for r in rows], dtype=np.int32)
    return ids, fields, counts


def test_arrays_are_the_dump():
    w = fluid2d.World(2)
    w.runscript(SCENE)
    n = w.count
    assert n == len(w) == 240 + 18
    ids, fields, counts = parsedump(w.dump())
    assert (ids == np.arange(n)).all()
    for name, columns in [("positions", (0, 1)), ("velocities", (4, 5)), ("densities", (8, 9)), ("pressures", (10, 11))]:
        got = getattr(w, name)
        assert got.shape == (n, 2) and got.dtype == np.float32, name
        # Bit for bit, not merely close.
        assert got.tobytes() == np.ascontiguousarray(fields[:, columns]).tobytes(), name
    assert w.neighbours.shape == (n,) and w.neighbours.dtype == np.int32
    assert (w.neighbours == counts).all()
    assert "Simulation Statistics\r\n" in w.output
    w.clearoutput()
    assert w.output == ""
    assert w.dump(decimal=True).split()[1] == "%.9g" % w.positions[0, 0]


def test_empty_world():
    w = fluid2d.World()
    assert w.positions.shape == (0, 2) and w.neighbours.shape == (0,)
    assert w.dump() == "" and w.output == "" and 1 <= w.threads <= 8


def test_calls_are_the_script_lines():
    script = fluid2d.World(1)
    script.runscript(SCENE + "pointer 350 620\nhold right\nframes 1\nrelease right\n")
    calls = fluid2d.World(4)
    calls.addblock(300, 500, 20, 12, 6)
    calls.step(30)
    calls.setpointer(400, 600)
    calls.setbutton(fluid2d.BUTTON_LEFT, True)
    calls.step(5)
    calls.setbutton(fluid2d.BUTTON_LEFT, False)
    calls.setkey(fluid2d.KEY_A, True)
    calls.step(3)
    calls.setkey(fluid2d.KEY_A, False)
    calls.hitkey(fluid2d.KEY_SPACE)
    calls.step()
    calls.swirl(350, 620)
    assert calls.dump() == script.dump() and calls.output == script.output
    poured, held = fluid2d.World(), fluid2d.World()
    poured.pour(500, 300)
    poured.step()
    held.runscript("pointer 500 300\nhold a\nframes 1\n")
    assert poured.dump() == held.dump() and poured.count == 6


def test_escape():
    w = fluid2d.World()
    w.addblock(100, 100, 3, 3, 6)
    before = w.dump()
    w.hitkey(fluid2d.KEY_ESCAPE)
    assert w.step(5) is True
    assert w.dump() == before
    assert w.step() is False


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda w: w.addblock(0, 0, -1, 2, 6), "fluid2d_addblock: cols -1 and rows 2 must not be negative"),
        (lambda w: w.addparticle(float("nan"), 0), "fluid2d_addparticle: x and y must be finite"),
        (lambda w: w.setbutton(3, True), "fluid2d_setbutton: button 3 is neither FLUID2D_BUTTON_LEFT (1) nor FLUID2D_BUTTON_RIGHT (2)"),
        (lambda w: w.hitkey(fluid2d.KEY_A), "fluid2d_hitkey: key 65 is neither FLUID2D_KEY_SPACE (32) nor FLUID2D_KEY_ESCAPE (27)"),
        (lambda w: w.step(-1), "fluid2d_stepframes: frames -1 is negative"),
        (lambda w: w.command("blok 1 2"), "fluid2d_command: line 1: unknown command 'blok' (block?)"),
        (lambda w: w.command("resume"), "fluid2d_command: line 1: 'resume' while not paused"),
        (lambda w: w.runscript("block 0 0 2 2 6\nframes x\n"), "fluid2d_runscript: line 2: N 'x' is not a decimal integer"),
        (lambda w: fluid2d.World(65), "fluid2d_create: threads 65 is out of range 0..64"),
    ],
)
def test_bad_arguments_raise_with_the_message(call, message):
    w = fluid2d.World(1)
    with pytest.raises(ValueError) as raised:
        call(w)
    assert str(raised.value) == message
    assert w.count == 0


def test_limit_and_types():
    w = fluid2d.World(1)
    with pytest.raises(RuntimeError, match="at most 2147483647"):
        w.addblock(0, 0, 50000, 50000, 0)
    with pytest.raises(TypeError):
        w.addblock("a", 0, 1, 1, 1)
    with pytest.raises(TypeError):
        w.step(2**40)


def test_stepping_releases_the_interpreter():
    w = fluid2d.World(1)
    w.addblock(20, 20, 150, 100, 5)
    ticks = 0
    done = threading.Event()

    def count():
        nonlocal ticks
        while not done.is_set():
            ticks += 1
            time.sleep(0)

    counter = threading.Thread(target=count)
    counter.start()
    started = time.monotonic()
    w.step(20)
    elapsed = time.monotonic() - started
    done.set()
    counter.join()
    # The counter ran throughout the frames, not only between calls.
    assert ticks > 100, (ticks, elapsed)
