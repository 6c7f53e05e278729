#!/usr/bin/env python3
"""Writes Skidline's scenes, prefabs and build list into assets/. Run after changing a level:
    python3 scripts/levels/generate.py"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from common import ASSETS, write_json  # noqa: E402
from catalogue import build_list  # noqa: E402
import menus  # noqa: E402

if __name__ == "__main__":
    menus.all_menus()
    if os.environ.get("SKIDLINE_MENUS_ONLY") != "1":
        import levels
        levels.all_levels()
    write_json(os.path.join(ASSETS, "build.json"), {"scenes": build_list()})
    print("scenes written to", os.path.join(ASSETS, "scenes"))
