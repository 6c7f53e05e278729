"""The playable levels in menu order: number (the unlock order), scene name, title, goal text."""

LEVELS = [
    (1, "1", "City Run", "Grab 127 coins downtown"),
    (2, "2", "Hill Road", "20 coins over the pass"),
    (3, "3", "Stunt Park", "Jump for 35 coins"),
    (4, "4", "Oval Race", "Beat five rivals"),
    (5, "5", "Countdown", "28 coins in 99 s"),
    (6, "6", "Target Range", "Hit 35 targets"),
    (7, "7", "Crash Zone", "Survive the hazards"),
    (8, "8", "Checkpoints", "Reach the flag alive"),
    (9, "60", "Time Trial", "Lap the canyon in time"),
    (10, "17", "Bonus Arena", "Find the 2 gold coins"),
]

# Scenes reached from inside other levels (the pickup chain), not listed on the level select.
CHAIN = ["C2MOt", "C4MO"]

MENUS = ["Button1", "levelMenuB", "levelMenuMo", "LoadScreen", "Settings"]
RESULTS = ["Win", "WinTT", "Game Over", "Game Over B", "Game Over B1", "Game Over BTT"]


def build_list():
    # The main menu first and the first level second: the goal cycle of the checkpoint level
    # alternates between build indices 1 and 0 (a level, then the main menu).
    names = ["Button1", "1"] + [m for m in MENUS if m != "Button1"] + RESULTS
    names += [scene for _, scene, _, _ in LEVELS if scene != "1"] + CHAIN
    return names
