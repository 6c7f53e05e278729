#!/usr/bin/env python3
"""Writes Skidline's scenes, the prefabs it owns and the build list into assets/. Run after
changing a level:
    python3 scripts/levels/generate.py [--assets DIR]
Scenes in build.json that these scripts do not write (levels added by hand) keep their place
after the generated ones."""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import common  # noqa: E402
from catalogue import build_list  # noqa: E402


def merged_build_list(path, generated):
    """The generated scene names in their order, then the names already listed that the
    generator does not own, in their old order."""
    kept = []
    if os.path.exists(path):
        with open(path) as f:
            kept = [n for n in json.load(f).get("scenes", []) if n not in generated]
    return generated + kept


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", default=common.ASSETS, help="the assets folder to write into")
    args = parser.parse_args()
    common.ASSETS = os.path.abspath(args.assets)

    import bikes  # noqa: E402 (after the assets folder is chosen)
    import levels  # noqa: E402
    import menus  # noqa: E402
    import tour  # noqa: E402
    import freeroam  # noqa: E402
    import bike_levels  # noqa: E402
    menus.all_menus()
    levels.all_levels()
    tour.all_tour_levels()
    freeroam.all_free_roam()
    bike_levels.all_bike_levels()
    bikes.write_prefabs()
    build = os.path.join(common.ASSETS, "build.json")
    common.write_json(build, {"scenes": merged_build_list(build, build_list())})
    print("scenes written to", os.path.join(common.ASSETS, "scenes"))


if __name__ == "__main__":
    main()
