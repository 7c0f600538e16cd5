"""Checks the grid view's blanking against scipy: reads the gridded points, the nodes, the angle, the radius and
the two near-node lists (fast, slow) the view found, and prints whether each is the set scipy's k-d tree finds:
the closed square of half-width radius in the grid's frame (fast) and the circle of the radius (slow)."""
import math
import sys

import numpy as np
from scipy.spatial import cKDTree


def main(path):
    with open(path) as f:
        n_points, n_nodes = (int(t) for t in f.readline().split())
        angle, radius = (float(t) for t in f.readline().split())
        points = np.array([[float(t) for t in f.readline().split()] for _ in range(n_points)])
        nodes = np.array([[float(t) for t in f.readline().split()] for _ in range(n_nodes)])
        fast = set(int(t) for t in f.readline().split())
        slow = set(int(t) for t in f.readline().split())
    c, s = math.cos(angle), math.sin(angle)
    turn = np.array([[c, -s], [s, c]])  # (x, y) -> (u, v): u = x c + y s, v = y c - x s
    square = cKDTree(points @ turn)
    near_square = {k for k, hits in enumerate(square.query_ball_point(nodes @ turn, radius, p=math.inf)) if hits}
    circle = cKDTree(points)
    near_circle = {k for k, hits in enumerate(circle.query_ball_point(nodes, radius, p=2)) if hits}
    print("fast", "equal" if fast == near_square else "differs", len(fast), len(near_square))
    print("slow", "equal" if slow == near_circle else "differs", len(slow), len(near_circle))
    print("slow within fast", "yes" if slow <= fast else "no")


if __name__ == "__main__":
    main(sys.argv[1])
