"""A dam break stepped from Python and plotted with matplotlib.

    python3 examples/dambreak.py [OUT.png] [--frames N] [--threads N]

A column of water stands against the left wall; the dam is gone at the
start. Four times (at the start, after a sixth, a third and all of the
frames) the particles are drawn, coloured by density, and
the panels written side by side into OUT.png (default dambreak.png)."""
import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import fluid2d  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?", default="dambreak.png")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--threads", type=int, default=0)
    args = parser.parse_args()

    world = fluid2d.World(args.threads)
    # 30 x 40 particles 9 pixels apart (about the spacing the fluid settles
    # at): a column 270 wide and 360 high on the floor of the 1024 x 768 box.
    world.addblock(10, 400, 30, 40, 9)
    shots = sorted({0, args.frames // 6, args.frames // 3, args.frames})
    fig, axes = plt.subplots(1, len(shots), figsize=(4 * len(shots), 3.4), squeeze=False)
    done = 0
    for ax, frame in zip(axes[0], shots):
        world.step(frame - done)
        done = frame
        xy, density = world.positions, world.densities[:, 0]
        ax.scatter(xy[:, 0], xy[:, 1], c=density, s=1.5, cmap="viridis", vmin=0, vmax=max(1e-6, density.max()))
        ax.set_xlim(0, 1024)
        ax.set_ylim(768, 0)  # y grows downwards, as in the window
        ax.set_aspect("equal")
        ax.set_title(f"frame {frame}")
        ax.set_xticks([])
        ax.set_yticks([])
    fig.suptitle(f"fluid2d: a dam break of {world.count} particles, coloured by density")
    fig.tight_layout(rect=(0, 0, 1, 0.94))
    fig.savefig(args.out, dpi=80)
    print(f"{args.out}: {world.count} particles after {done} frames")


if __name__ == "__main__":
    main()
