"""A parameter sweep: the same block of fluid under several stiffnesses.

    python3 examples/sweep.py [--frames N] [--threads N]

Each world starts from the same block and runs the same frames with one
parameter changed (`set stiffness K`, a script command, as the window's
slider would record it); the table shows how the settled pool differs:
its mean height above the floor and its densest particle."""
import argparse

import fluid2d


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frames", type=int, default=200)
    parser.add_argument("--threads", type=int, default=0)
    args = parser.parse_args()

    print("stiffness  mean height  densest")
    for stiffness in (0.005, 0.01, 0.02, 0.04):
        world = fluid2d.World(args.threads)
        world.command(f"set stiffness {stiffness}")
        world.addblock(100, 300, 40, 30, 8)
        world.step(args.frames)
        height = 700 - world.positions[:, 1].mean()
        print(f"{stiffness:9.3f}  {height:11.1f}  {world.densities[:, 0].max():7.2f}")


if __name__ == "__main__":
    main()
