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
    (11, "9", "Night City", "32 coins before dawn"),
    (12, "10", "Mountain Pass", "Hairpins against the clock"),
    (13, "11", "Desert Rally", "Jump the dunes in time"),
    (14, "12", "Harbour", "To the ferry on one tank"),
    (15, "13", "Ice Lake", "35 flags on the ice"),
    (16, "14", "Forest Track", "The woods in 100 s"),
    (17, "15", "Grand Prix", "Two laps, seven rivals"),
    (18, "16", "Pursuit", "Outrun the police"),
]

# Scenes reached from inside other levels (the pickup chain), not listed on the level select.
CHAIN = ["C2MOt", "C4MO"]
# The level each chain scene finishes.
CHAIN_LEVEL = {"C2MOt": 2, "C4MO": 3}

# The scenes a level's win loads (its losses, menus and restarts load others). Hill Road and
# the Stunt Park are won in their chain scenes; the checkpoint goal cycles build indices 1 and 0.
WIN_SCENES = {"1": ["Win"], "C2MOt": ["levelMenuMo"], "C4MO": ["levelMenuMo"], "4": ["Win"],
              "5": ["levelMenuMo"], "6": ["WinTT"], "7": ["Win"], "8": ["1", "Button1"], "60": ["WinTT"],
              "17": ["levelMenuMo"], "9": ["levelMenuMo"], "10": ["Win"], "11": ["WinTT"], "12": ["WinTT"],
              "13": ["WinTT"], "14": ["WinTT"], "15": ["Win"], "16": ["Win"]}


# Scenes outside the numbered levels (the simulated car's free roam): they release nothing, and
# their win screen's next button goes back to their own select.
# The free-roam select's cards: scene, title, goal line.
FREE_SCENES = [
    ("16FR", "Circuit", "One flying lap in 180 s"),
    ("16FR2", "Drift Arena", "35 gates round the pad"),
    ("LF14", "Hill Climb", "To the summit"),
    ("LF15", "Country Roads", "35 gates down the lanes"),
    ("LF16FREE", "Coast Road", "Free roam"),
    ("LF17FREE", "Desert Highway", "Free roam"),
    ("MCFR1", "City Blocks", "Free roam"),
    ("MRFR1", "Rally Stage", "Free roam"),
    ("MTUFR1", "Tunnel Run", "Free roam"),
]
FREE_ROAM = [scene for scene, _, _ in FREE_SCENES]

# The motorbike levels in their own select, numbered from 1 like the car levels: progress is one
# number, so a bike win opens the next card of both selects.
BIKE_MENU = "levelMenuBike"
BIKE_LEVELS = [
    (1, "14Bike", "Street Sprint", "10 coins round the block"),
    (2, "15Bike", "Meadow Jumps", "10 coins over the grass"),
    (3, "17Bike", "Dune Run", "10 coins in the sand"),
    (4, "20Bike", "Dusk Patrol", "10 coins on the police bike"),
    (5, "21Bike", "Three Bikes", "10 coins, pick your bike"),
    (6, "22Bike", "Town Loop", "10 coins round the town"),
    (7, "23Bike", "Valley Loop", "10 coins round the valley"),
    (8, "24Bike", "Desert Loop", "10 coins across the desert"),
    (9, "22BikeTT", "Town Sprint", "To the finish in 99 s"),
    (10, "23BikeTT", "Valley Sprint", "To the finish in 100 s"),
    (11, "24BikeTT", "Desert Sprint", "To the finish in 99 s"),
]
BIKE_SCENES = [scene for _, scene, _, _ in BIKE_LEVELS]
FREE_MENU = "levelMenuFree"


def level_record(scene):
    """The LevelRecord of a level or chain scene: its number, the next level's scene, its wins."""
    if scene in FREE_ROAM:
        return {"type": "LevelRecord", "Level": 0, "winScenes": ["WinTT"], "nextLevel": FREE_MENU}
    if scene in BIKE_SCENES:
        i = BIKE_SCENES.index(scene)
        record = {"type": "LevelRecord", "Level": i + 1, "winScenes": ["WinTT" if scene.endswith("TT") else "Win"]}
        if i + 1 < len(BIKE_SCENES):
            record["nextLevel"] = BIKE_SCENES[i + 1]
        return record
    numbers = {sc: num for num, sc, _, _ in LEVELS}
    num = numbers.get(scene, CHAIN_LEVEL.get(scene, 0))
    following = [sc for n, sc, _, _ in LEVELS if n == num + 1]
    record = {"type": "LevelRecord", "Level": num, "winScenes": WIN_SCENES.get(scene, [])}
    if following:
        record["nextLevel"] = following[0]
    return record


def level_scenes():
    """Scene names of the levels in release order, level 1 first."""
    return [sc for _, sc, _, _ in sorted(LEVELS)]

MENUS = ["Button1", "levelMenuB", "levelMenuMo", BIKE_MENU, FREE_MENU, "LoadScreen", "Settings"]
# Menus added after the first release: listed last so earlier build indices stay as they were.
LATER_MENUS = ["Controls", "Options"]
RESULTS = ["Win", "WinTT", "Game Over", "Game Over B", "Game Over B1", "Game Over BTT", "Race Lost"]


def build_list():
    # The main menu first and the first level second: the goal cycle of the checkpoint level
    # alternates between build indices 1 and 0 (a level, then the main menu).
    names = ["Button1", "1"] + [m for m in MENUS if m != "Button1"] + RESULTS
    names += [scene for _, scene, _, _ in LEVELS if scene != "1"] + CHAIN + LATER_MENUS + FREE_ROAM + BIKE_SCENES
    return names
