"""The two-dimensional particle fluid of fluid2d, to the bit as its programs run it.

    import fluid2d
    w = fluid2d.World(threads=4)
    w.addblock(100, 400, 40, 30, 6)
    w.step(100)
    xy = w.positions          # numpy (count, 2) float32
"""
from ._fluid2d import (  # noqa: F401
    BUTTON_LEFT,
    BUTTON_RIGHT,
    KEY_A,
    KEY_ESCAPE,
    KEY_SPACE,
    World,
    arithmetic,
    version,
)

__version__ = version
