"""Writes a sparse example section: N examples of K attributes each."""
import random
import sys


def main():
    count, per_example, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(12345)
    with open(path, "w") as out:
        out.write("format sparse\n")
        for _ in range(count):
            positions = sorted(rng.sample(range(1, 1001), per_example))
            items = ["%d:%.6g" % (p, rng.uniform(-10, 10)) for p in positions]
            items.append("y:%d" % rng.choice((-1, 1)))
            out.write(" ".join(items) + "\n")


if __name__ == "__main__":
    main()
