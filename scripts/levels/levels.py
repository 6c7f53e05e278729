"""The playable levels and the prefabs they place."""
import math
from common import ACCENT, GOOD, Scene, box, image, ref, sun, text
from kit import (ASPHALT, BUILDING_COLOURS, COIN, GRASS, SAND, Level, arc, barrier, building, camera_switch,
                 car_sensor, coin, finish, finish_race, gate, grid_height, ground, hud, level_keys, pause,
                 player_car, prop, ramp, ribbon_road, rivals, road, route, time_up_panel, touch_controls, tree)


# ---------------------------------------------------------------- prefabs

def prefabs():
    p = Scene("coin")
    p.add("coin", [{"type": "SphereCollider", "radius": 1.3, "isTrigger": True}, {"type": "Rotate", "speed": [0, 3, 0]}],
          tag="Pick Up")
    # A gold coin with a rim and a star that catch the sky, not a glowing disc, so a row of coins
    # seen head-on still reads as coins.
    p.add("disc", [], parent="coin", scale=[1.1, 1.1, 1.1], model="models/coin.glb")
    p.write("prefabs")

    p = Scene("health_pack")  # the pickup component is added by the scene (its amount differs)
    p.add("pack", [{"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": True}, {"type": "Rotate", "speed": [0, 2, 0]}])
    box(p, "crossA", [0, 0, 0], [1.2, 0.4, 0.4], [0.3, 1, 0.4, 1], collide=False, parent="pack",
        material={"_Emission": [0.1, 0.7, 0.2]})
    box(p, "crossB", [0, 0, 0], [0.4, 1.2, 0.4], [0.3, 1, 0.4, 1], collide=False, parent="pack",
        material={"_Emission": [0.1, 0.7, 0.2]})
    p.write("prefabs")

    p = Scene("barrel")  # tagged "Hit": damage bars lose health when the car drives into one
    # The trigger stays below the car's cabin, so one barrel is one hit.
    p.add("barrel", [{"type": "BoxCollider", "size": [1.4, 0.7, 1.4], "center": [0, 0.35, 0], "isTrigger": True},
                     {"type": "AudioSource", "clip": "crash", "volume": 0.8},
                     {"type": "TireTriggerSoundDestroy1"}], tag="Hit")
    p.add("drum", [], parent="barrel", position=[0, 0.9, 0], scale=[1.3, 1.8, 1.3], model="models/barrel.glb")
    p.write("prefabs")

    p = Scene("turret")  # Btarget turns the head towards its target
    p.add("turret", [])
    box(p, "base", [0, 1.5, 0], [2.4, 3, 2.4], [0.3, 0.32, 0.36, 1], "metal", shape="cylinder", parent="turret")
    p.add("head", [{"type": "Btarget", "speed": 1.5}], parent="turret", position=[0, 3.6, 0])
    box(p, "dome", [0, 0, 0], [2, 1.2, 2], [0.55, 0.58, 0.62, 1], "metal", shape="sphere", collide=False, parent="head")
    box(p, "gun", [0, 0, 1.4], [0.35, 0.35, 2.2], [0.12, 0.12, 0.14, 1], collide=False, parent="head")
    box(p, "eye", [0, 0.25, 0.9], [0.5, 0.2, 0.1], [1, 0.2, 0.1, 1], collide=False, parent="head",
        material={"_Emission": [1, 0.1, 0.05]})
    p.write("prefabs")

    p = Scene("checkpoint_flag")  # a trigger tagged "checkpoint": the car restarts here after a fall
    p.add("flag", [{"type": "BoxCollider", "size": [12, 4, 2], "center": [0, 2, 0], "isTrigger": True}], tag="checkpoint")
    p.add("pole", [], parent="flag", position=[5.5, 0, 0], rotation=[0, 180, 0], scale=[1.6, 1.6, 1.6],
          model="models/flag.glb")
    p.write("prefabs")


# ---------------------------------------------------------------- 1: City Run

def city_run():
    s = Level("1", "City Run", "Collect 127 coins")
    sun(s)
    ground(s, 700, "concrete", [0.55, 0.56, 0.58, 1], scale=90)
    # The avenue runs north from the start; cross streets every 80 m.
    road(s, "avenue", (0, -30), (0, 420), width=14)
    for i, z in enumerate(range(40, 420, 80)):
        road(s, f"street{i}", (-200, z), (200, z), width=12)
    road(s, "westSide", (-160, -30), (-160, 420), width=12)
    road(s, "eastSide", (160, -30), (160, 420), width=12)
    k = 0
    for zi, z0 in enumerate(range(-30, 420, 80)):
        for xs in (-1, 1):
            for xi, x0 in enumerate((14, 64, 114)):
                z1 = z0 + 14 if zi else z0
                w, d = 36, 52
                h = 12 + ((zi * 7 + xi * 5 + (xs > 0) * 3) % 6) * 7
                x = xs * (x0 + w / 2 + 4)
                zc = z0 + 6 + 6 + d / 2 + 8 if zi == 0 else z0 + 40 - 80 + 6 + d / 2 + 14
                zc = z0 + 40 if zi == 0 else z0 + 40
                building(s, f"b{k}", x, zc, w, d, h, BUILDING_COLOURS[k % len(BUILDING_COLOURS)])
                k += 1
    for i in range(20):
        tree(s, f"tree{i}", (-9 if i % 2 else 9), 20 + i * 20)
    # 127 coins down the avenue, then three more round the first corner for the curious.
    for i in range(127):
        coin(s, f"coin{i}", [0, 1.2, 12 + i * 2.6])
    for i in range(3):
        coin(s, f"extra{i}", [-30 - i * 12, 1.2, 360])
    player_car(s, "CarUserControl", (0, 0.3, 0), 0)
    finish(s)


# ---------------------------------------------------------------- hills: 2 and C2MOt

def hill_heights(n, cell, road_x, road_h):
    rows = []
    for r in range(n):
        z = r * cell
        row = []
        for c in range(n):
            x = c * cell
            off = abs(x - road_x(z))
            base = road_h(z)
            hills = 10 * math.sin(x / 37) * math.cos(z / 29) + 6 * math.sin(z / 17 + x / 23)
            w = min(1.0, max(0.0, (off - 8) / 30))
            # The outer two cells fall to the far ground's level, so the edge shows no cliff.
            border = min(1.0, min(r, c, n - 1 - r, n - 1 - c) / 2)
            row.append(round((base + w * (abs(hills) + off * 0.12)) * border, 2))
        rows.append(row)
    return rows


def hill_course(s, n=72, cell=4, seed=0.0):
    size = (n - 1) * cell
    road_x = lambda z: size / 2 + 40 * math.sin(z / 55 + seed)
    road_h = lambda z: 14 * (1 - math.cos(z / size * 2 * math.pi)) / 2 + 2 * math.sin(z / 23 + seed)
    heights = hill_heights(n, cell, road_x, road_h)
    field = {"heights": heights, "cellSize": cell}
    s.add("terrain", [{"type": "MeshFilter", "mesh": field},
                      {"type": "MeshRenderer", "color": GRASS, "texture": "grass"},
                      {"type": "MeshCollider", "mesh": field}], position=[-size / 2, 0, 0])
    # The start is close to the terrain's near edge: a wall along it keeps a rolling car on the hill.
    box(s, "edgeWall", [0, 2, -0.6], [size, 8, 1.2], [0.9, 0.9, 0.92, 1], "stripes",
        material={"_TileMetres": 8})
    # The road's centre points every 6 m (coins, trees and the start are placed on these).
    pts = []
    for i in range(0, int(size) - 8, 6):
        z = 4 + i
        pts.append((road_x(z) - size / 2, road_h(z), z))
    # One continuous road laid on the terrain, sampled every 2 m so it follows every rise.
    origin = (-size / 2, 0)
    centre = [(road_x(z) - size / 2, z) for z in range(4, int(size) - 4, 2)]
    ribbon_road(s, "road", centre, lambda x, z: grid_height(heights, cell, origin, x, z))
    # Ground beyond the terrain out to the fog, so the hills never end in a void.
    box(s, "farGround", [0, -0.56, size / 2], [size + 1400, 1, size + 1400], GRASS, "grass", collide=False,
        material={"_TextureScale": (size + 1400) / 8})
    for i in range(0, len(pts), 5):
        x, y, z = pts[i]
        for id, tx, tz, h in ((f"tree{i}a", x - 16 - (i % 3) * 4, z, 6), (f"tree{i}b", x + 18 + (i % 4) * 3, z + 3, 7)):
            # Stood on the slope, a little sunk so no root shows on the downhill side.
            tree(s, id, tx, tz, h, y=round(grid_height(heights, cell, origin, tx, tz) - 0.3, 2))
    return pts, road_x, road_h, size


def hill_road():
    s = Level("2", "Hill Road", "20 coins over the pass")
    sun(s, rotation=(38, 30, 0))
    pts, _, _, _ = hill_course(s)
    for i in range(22):
        x, y, z = pts[3 + i * 2]
        coin(s, f"coin{i}", [x, y + 1.4, z])
    # The start stands back from the terrain's near edge, so the chase camera has room behind.
    x, y, z = pts[2]
    player_car(s, "CarUserControl666Mo", (x, y + 0.6, z), 0,
               extra=[{"type": "PlayerManager666Mo", "healthBar": ref("hudHealth")}])
    finish(s, health=[("hudHealth", "HEALTH", 100)])


def summit():
    s = Level("C2MOt", "Summit", "4 coins at the top")
    sun(s, rotation=(30, 120, 0))
    pts, _, _, _ = hill_course(s, n=48, cell=4, seed=1.3)
    for i in range(4):
        x, y, z = pts[6 + i * 6]
        coin(s, f"coin{i}", [x, y + 1.4, z])
    x, y, z = pts[2]
    player_car(s, "CarUserControlC2MOt", (x, y + 0.6, z), 0)
    finish(s)


# ---------------------------------------------------------------- stunt park: 3 and C4MO

def stunt_lot(s, size=240):
    ground(s, size + 200, "grass", GRASS, scale=50)
    box(s, "lot", [0, 0.01, 0], [size, 0.02, size], ASPHALT, "asphalt", collide=False,
        material={"_TextureScale": size / 10})
    for i, (x, z, l, yaw) in enumerate([(0, size / 2, size, 90), (0, -size / 2, size, 90), (size / 2, 0, size, 0),
                                        (-size / 2, 0, size, 0)]):
        barrier(s, f"wall{i}", (x, z), l, yaw)
    # Dressing: trees round the outside, chequered flags along the walls, crates and barrels
    # stacked in the corners (all for looks; the walls still hold the cars in).
    half = size / 2
    k = 0
    for side in range(4):
        for t in range(-int(half), int(half) + 1, 24):
            a, b = (t, half + 12 + (k % 3) * 4), (half + 12 + (k % 2) * 5, -t)
            x, z = [a, b, (-a[0], -a[1]), (-b[0], -b[1])][side]
            tree(s, f"lotTree{k}", x, z, 6 + k % 3)
            k += 1
    for i, t in enumerate(range(-int(half) + 20, int(half) - 19, 40)):
        prop(s, f"lotFlagN{i}", "flag", (t, 0, half - 1.5), 0, 1.6)
        prop(s, f"lotFlagS{i}", "flag", (-t, 0, -half + 1.5), 180, 1.6)
    for i, (cx, cz) in enumerate([(1, 1), (-1, 1), (-1, -1)]):
        x, z = cx * (half - 6), cz * (half - 6)
        for j, (dx, dy, dz) in enumerate([(0, 0.6, 0), (1.3, 0.6, 0.2), (0.6, 1.8, 0.1), (-0.2, 0.6, 1.3)]):
            prop(s, f"lotCrate{i}_{j}", "crate", (x + dx * cx * -1, dy, z + dz * cz * -1), j * 17, 1.2)
        for j in range(3):
            prop(s, f"lotBarrel{i}_{j}", "barrel", (x - cx * (4 + j * 1.1), 0.5, z - cz * 0.5), 0, 1.0)


# The stunt park's loop: an oval with two jumps on each straight, coins all the way round.
PARK_STRAIGHT, PARK_RADIUS = 120, 50
PARK_JUMPS = [-30, 22]  # ramp centres along each straight, from its start
# Where a car off a ramp at full speed flies, as distances past the ramp's centre and heights
# of the car's body; the coins over each jump sit on this arc.
JUMP_ARC = [(9, 2.5), (13, 2.65), (17, 2.4)]
RUN_UP = [-22, -14]  # coins leading onto each ramp, straight in line with it


def park_coins_and_ramps():
    """Coins (x, y, z) round the loop and ramps ((x, z), heading): on each straight a coin every
    10 m, but for a run-up and the arc over each jump; on the bends a coin every 10 m."""
    coins, ramps = [], []
    half = PARK_STRAIGHT / 2
    for side, (x, dz) in enumerate([(PARK_RADIUS, 1), (-PARK_RADIUS, -1)]):
        heading = 0 if dz > 0 else 180
        jumps = [j * dz for j in PARK_JUMPS]
        for j in jumps:
            ramps.append(((x, j), heading))
            coins += [(x, 1.2, j + d * dz) for d in RUN_UP] + [(x, y, j + d * dz) for d, y in JUMP_ARC]
        for z in range(-int(half), int(half) + 1, 10):
            if all(not (-26 <= (z - j) * dz <= 30) for j in jumps):
                coins.append((x, 1.2, z))
        # The bend at the end of this straight.
        cz = half * dz
        steps = int(math.pi * PARK_RADIUS / 10)
        # The south bend stops short of the start, so no coin waits behind the car there.
        for i in range(1, steps - (3 if dz < 0 else 0)):
            a = math.pi * i / steps
            coins.append((round(PARK_RADIUS * math.cos(a) * dz, 2), 1.2, round(cz + PARK_RADIUS * math.sin(a) * dz, 2)))
    return coins, ramps


def stunt_park():
    s = Level("3", "Stunt Park", "Jump for 35 coins")
    sun(s, rotation=(45, -40, 0))
    stunt_lot(s)
    coins, ramps = park_coins_and_ramps()
    for k, ((x, z), heading) in enumerate(ramps):
        ramp(s, f"ramp{k}", (x, 0, z), heading, colour=BUILDING_COLOURS[k % 8])
    for n, pos in enumerate(coins):
        coin(s, f"coin{n}", list(pos))
    # Start at the south end of the east straight; the bar across it lifts after three seconds.
    sx, sz, heading = PARK_RADIUS, -PARK_STRAIGHT / 2 - 6, 0
    gate(s, "startGate", (sx, 0, sz + 8), 0, 12, [0.2, 0.8, 1, 1])
    box(s, "startBar", [sx, 1, sz + 8], [12, 2, 0.5], [0.9, 0.2, 0.15, 1], "stripes")
    s.add("startTimer", [{"type": "DGOOT3", "item": ref("startBar")}, {"type": "DGOOT3", "item": ref("getReady")}])
    # The secret ring high above the big ramp, off the loop, leads to the bonus arena.
    ramp(s, "megaRamp", (90, 0, -90), 0, size=(8, 5, 18), colour=[0.6, 0.3, 0.9, 1])
    gate(s, "secretRing", (90, 7, -66), 0, 8, [0.7, 0.4, 1, 1], components=[
        {"type": "BTT1", "TOO": ref("secretRingBeam"), "textO": ref("hudWin"), "Sound": ref("secretSound")}])
    s.add("secretSound", [{"type": "AudioSource", "clip": "nitro", "spatial": False}])
    # Cones mark the loop's edges along the straights and round the bends.
    n = 0
    for x in (PARK_RADIUS, -PARK_RADIUS):
        for z in range(-int(PARK_STRAIGHT / 2), int(PARK_STRAIGHT / 2) + 1, 12):
            for off in (-8, 8):
                prop(s, f"cone{n}", "cone", (x + off, 0, z), 0, 1.4)
                n += 1
    for end in (1, -1):
        for i in range(1, 12):
            a = math.pi * i / 12
            for r in (PARK_RADIUS - 8, PARK_RADIUS + 8):
                prop(s, f"cone{n}", "cone", (round(r * math.cos(a) * end, 2), 0,
                                             round(end * (PARK_STRAIGHT / 2 + r * math.sin(a)), 2)), 0, 1.4)
                n += 1
    player_car(s, "CarUserControlC3", (sx, 0.3, sz), heading)
    finish(s)
    # The "get ready" banner sits on the HUD and goes with the start bar.
    s.objects.insert(len(s.objects), {"id": "getReady", "parent": "canvas", "components": [
        {"type": "Text", "rect": [0, 330, 1280, 80], "text": "GET READY", "fontSize": 60, "color": ACCENT,
         "alignment": "middleCenter"}]})
    s.write()


def stunt_finale():
    s = Level("C4MO", "Stunt Finale", "2 coins over the big jump")
    sun(s, rotation=(45, 60, 0))
    stunt_lot(s, 160)
    ramp(s, "bigRamp", (0, 0, 30), 0, size=(8, 3.5, 14), colour=[0.95, 0.3, 0.3, 1])
    # On the arc a car flies off the big ramp at full speed, which the run-up from the start gives.
    coin(s, "coin0", [0, 5, 50])
    coin(s, "coin1", [0, 3.7, 58])
    for i in range(6):
        ramp(s, f"kicker{i}", (-50 + i * 20, 0, -40), 180, size=(5, 1, 6), colour=BUILDING_COLOURS[i])
    player_car(s, "CarUserControl13", (0, 0.3, -30), 0, camera_kind="orbit")
    finish(s)


# ---------------------------------------------------------------- 4: Oval Race

def oval_points(straight=200, radius=45, spacing=10):
    pts = []
    half = straight / 2
    n = int(straight / spacing)
    for i in range(n):  # east straight, northwards
        pts.append((radius, -half + i * spacing))
    steps = int(math.pi * radius / spacing)
    for i in range(steps):
        a = i / steps * math.pi
        pts.append((radius * math.cos(a), half + radius * math.sin(a)))
    for i in range(n):  # west straight, southwards
        pts.append((-radius, half - i * spacing))
    for i in range(steps):
        a = math.pi + i / steps * math.pi
        pts.append((radius * math.cos(a), -half + radius * math.sin(a)))
    return pts


def oval_track(s, pts, width=16):
    for i in range(len(pts)):
        a, b = pts[i], pts[(i + 1) % len(pts)]
        road(s, f"track{i}", a, b, width=width, markings=(i % 2 == 0))
    route(s, "course", pts, name="Course", prefix="wp")


RIVAL_COLOURS = [[0.15, 0.45, 0.95, 1], [0.98, 0.8, 0.15, 1], [0.2, 0.75, 0.35, 1], [0.95, 0.95, 0.95, 1],
                 [0.6, 0.25, 0.8, 1]]


def oval_race():
    s = Level("4", "Oval Race", "Win the one-lap race")
    sun(s, rotation=(50, 20, 0))
    ground(s, 700)
    pts = oval_points()
    oval_track(s, pts)
    for i in range(16):
        a = i / 16 * 2 * math.pi
        building(s, f"stand{i}", math.cos(a) * 110, math.sin(a) * 170, 14, 10, 6 + (i % 3) * 3,
                 BUILDING_COLOURS[i % 8], "concrete")
    ids = rivals(s, [(42, -62), (48, -62), (42, -70), (48, -70), (42, -78)], RIVAL_COLOURS)
    # The finish line rises out of the ground once the player passes the far bend, so a lap
    # has to be driven before it counts.
    s.add("finishLine", [{"type": "BoxCollider", "size": [16, 4, 2], "center": [0, 2, 0], "isTrigger": True},
                         {"type": "LLBWin1"},
                         {"type": "Animator", "enabled": False, "states": [
                             {"name": "Rise", "length": 0.5, "loop": False,
                              "keys": [{"path": "", "time": 0, "position": [45, -30, -52]},
                                       {"path": "", "time": 0.5, "position": [45, 0, -52]}]}]}],
          position=[45, -30, -52])
    box(s, "finishStripe", [45, 0.03, -52], [16, 0.02, 2], [1, 1, 1, 1], "checker", collide=False)
    gate(s, "halfway", (-45, 0, 0), 0, 16, [0.3, 0.7, 1, 1],
         components=[{"type": "Anim", "myAnimation": ref("finishLine")}])
    gate(s, "startArch", (45, 0, -52), 0, 16)
    player_car(s, "CarUserControl11", (45, 0.3, -88), 0, course="course")
    finish_race(s, ids, laps=1)


# ---------------------------------------------------------------- 5: Countdown

def countdown():
    s = Level("5", "Countdown", "28 coins in 99 seconds")
    sun(s, rotation=(55, -10, 0))
    ground(s, 500, "grass", GRASS, scale=60)
    ring = [(math.cos(a / 40 * 2 * math.pi) * 70, math.sin(a / 40 * 2 * math.pi) * 50 + 50) for a in range(40)]
    # One continuous road round the loop, on the flat ground.
    fine = [(math.cos(a / 160 * 2 * math.pi) * 70, math.sin(a / 160 * 2 * math.pi) * 50 + 50) for a in range(160)]
    ribbon_road(s, "loop", fine, lambda x, z: 0.0, width=12, closed=True, lift=0.02)
    s.add("coins", [])
    for i in range(32):
        x, z = ring[(i * 5 // 4 + 2) % len(ring)]
        coin(s, f"coin{i}", [x, 1.2, z], parent="coins")
    for i in range(12):
        a = i / 12 * 2 * math.pi
        building(s, f"house{i}", math.cos(a) * 120, math.sin(a) * 95 + 50, 16, 16, 8 + (i % 4) * 4,
                 BUILDING_COLOURS[i % 8])
    x, z = ring[0]
    player_car(s, "CarUserControl9", (x, 0.3, z), 0)
    # The countdown: "Time Left:" on the HUD, and the time-up panel with its way out.
    refs = {}
    hud_parts = ["hudCountPanel", "hudCount", "touchLeft", "touchRight", "touchGas", "touchBrake", "pauseButton",
                 "hudGoal", "coins", "hudTimerPanel"]
    for i, name in enumerate(["BallS", "RI", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS",
                              "E1", "E2"]):
        refs[name] = ref(hud_parts[i % len(hud_parts)])
    s.add("clock", [dict({"type": "CountDown1", "text": ref("hudTimer"), "Ball": ref("timeUp")}, **refs)])
    finish_countdown(s)


def finish_countdown(s, count=True, health=None):
    hud(s, count=count, health=health, timer=True)
    touch_controls(s)
    pause(s)
    level_keys(s)
    time_up_panel(s)
    s.write()


# ---------------------------------------------------------------- 6: Target Range

# The targets stand round an oval: straights along z at x = +-RANGE_RADIUS, bends at each end.
RANGE_STRAIGHT, RANGE_RADIUS, RANGE_TARGETS = 200, 50, 36
RANGE_HALF_WIDTH = 100  # the danger line runs round the pad this far out
RANGE_SOUTH, RANGE_NORTH = -90, 290


def range_loop(spacing):
    """Points (x, z) round the range's oval, anticlockwise from the south end of the east straight."""
    return [(x, z + RANGE_STRAIGHT / 2) for x, z in oval_points(RANGE_STRAIGHT, RANGE_RADIUS, spacing)]


def loop_point(pts, d):
    """The point and heading (degrees) at distance d round a closed loop of points."""
    n = len(pts)
    seg = [math.dist(pts[i], pts[(i + 1) % n]) for i in range(n)]
    d %= sum(seg)
    i = 0
    while d > seg[i]:
        d -= seg[i]
        i += 1
    (ax, az), (bx, bz) = pts[i], pts[(i + 1) % n]
    t = d / seg[i]
    return (ax + (bx - ax) * t, az + (bz - az) * t), math.degrees(math.atan2(bx - ax, bz - az))


def danger_line(s, id, centre, size):
    """A red-and-white line on the ground round the range; crossing it ends the attempt."""
    s.add(id, [{"type": "BoxCollider", "size": [size[0], 4, size[1]], "center": [0, 2, 0], "isTrigger": True},
               {"type": "LL"}], position=[centre[0], 0, centre[1]])
    box(s, id + "Paint", [0, 0.03, 0], [size[0], 0.02, size[1]], [0.95, 0.2, 0.15, 1], "stripes", collide=False,
        parent=id, material={"_TileMetres": 3})


def target_range():
    s = Level("6", "Target Range", "Drive through 35 targets")
    sun(s, rotation=(42, 70, 0))
    ground(s, 600, "sand", SAND, scale=70)
    w, south, north = RANGE_HALF_WIDTH, RANGE_SOUTH, RANGE_NORTH
    box(s, "pad", [0, 0.01, (south + north) / 2], [2 * w, 0.02, north - south], ASPHALT, "asphalt", collide=False,
        material={"_TileMetres": 10})
    # Leaving the pad is crossing the danger line: the car's roof sensor (tagged "End") sets it off.
    danger_line(s, "dangerNorth", (0, north + 1), (2 * w + 4, 2))
    danger_line(s, "dangerSouth", (0, south - 1), (2 * w + 4, 2))
    danger_line(s, "dangerEast", (w + 1, (south + north) / 2), (2, north - south))
    danger_line(s, "dangerWest", (-w - 1, (south + north) / 2), (2, north - south))
    # Targets: glowing gates tagged "End", evenly round the oval and across it.
    loop = range_loop(5)
    length = sum(math.dist(loop[i], loop[(i + 1) % len(loop)]) for i in range(len(loop)))
    for i in range(RANGE_TARGETS):
        (x, z), heading = loop_point(loop, 10 + i * length / RANGE_TARGETS)
        gate(s, f"target{i}", (round(x, 2), 0, round(z, 2)), round(heading, 1), 8, [0.2, 0.9, 1, 1], tag="End",
             low=True)
    # Barrels stand just off the racing line, where a car running wide meets them.
    for i in range(10):
        side, k = divmod(i, 5)
        x = (1 if side else -1) * (RANGE_RADIUS + (7 if k % 2 else -7))
        s.prefab(f"barrel{i}", "prefabs/barrel.json", position=[x, 0, 25 + k * 37])
    # Turrets track the car from beyond the danger line.
    for i in range(6):
        s.prefab(f"turret{i}", "prefabs/turret.json",
                 position=[-w - 14 if i % 2 else w + 14, 0, south + 40 + i * (north - south - 80) / 5],
                 overrides={"head": {"Btarget": {"target": ref("car")}}})
    # Mines down the middle of the infield.
    for i in range(4):
        s.add(f"mine{i}", [{"type": "SphereCollider", "radius": 1.2, "isTrigger": True},
                           {"type": "detectHit3TVV", "healthbar": ref("hudArmour"), "countText": ref("mineCount"),
                            "opponent": "Player", "DD": ref(f"mine{i}Light")}],
              position=[(-8 if i % 2 else 8), 0.2, 40 + i * 40])
        box(s, f"mine{i}Shell", [0, 0, 0], [1.6, 0.5, 1.6], [0.2, 0.2, 0.2, 1], "metal", shape="sphere",
            collide=False, parent=f"mine{i}")
        box(s, f"mine{i}Light", [0, 0.3, 0], [0.4, 0.3, 0.4], [1, 0.1, 0.1, 1], shape="sphere", collide=False,
            parent=f"mine{i}", material={"_Emission": [1, 0.05, 0.05]})
    route(s, "course", range_loop(10), name="Course")
    player_car(s, "drive", (RANGE_RADIUS, 0.3, -5), 0, course="course", extra=[
        {"type": "detectHit3", "countText": ref("hudCount"), "winText": ref("hudWin")},
        {"type": "detectHit2", "healthbar": ref("hudArmour"), "opponent": "Hit"}])
    # Inside the cabin, above the low target gates and the barrels, so it only meets the danger line.
    car_sensor(s, "roofSensor", "End", (1.2, 0.3, 1.6), (0, 1.05, -0.3))
    hud(s, health=[("hudArmour", "ARMOUR", 100)])
    text(s, "mineCount", [0, 0, 10, 10], "", 10, [0, 0, 0, 0])
    touch_controls(s)
    pause(s)
    level_keys(s)
    s.write()


# ---------------------------------------------------------------- 7: Crash Zone

def weave(hazards, z_from, z_to, half_width, step=4.0, clearance=2.6):
    """The smoothest line up a straight lane (along z) that keeps clear of round hazards
    (x, z, radius): a shortest-path search over a grid of lateral positions. Points (x, z)."""
    xs = [i * 0.5 - half_width for i in range(int(half_width * 4) + 1)]
    zs = [z_from + i * step for i in range(int((z_to - z_from) / step) + 1)]

    def danger(x, z):
        worst = 0.0
        for hx, hz, r in hazards:
            gap = math.hypot(x - hx, z - hz) - r - clearance
            if gap < 0:
                worst += 1000 * (1 - gap)
        return worst + 0.02 * x * x

    cost = [danger(x, zs[0]) for x in xs]
    back = []
    for z in zs[1:]:
        here, came = [], []
        for x in xs:
            best = min(range(len(xs)), key=lambda j: cost[j] + 2.0 * (xs[j] - x) ** 2)
            here.append(cost[best] + 2.0 * (xs[best] - x) ** 2 + danger(x, z))
            came.append(best)
        cost = here
        back.append(came)
    j = min(range(len(xs)), key=lambda k: cost[k])
    line = [j]
    for came in reversed(back):
        j = came[j]
        line.append(j)
    line.reverse()
    return [(xs[j], z) for j, z in zip(line, zs)]


def crash_zone():
    s = Level("7", "Crash Zone", "Reach the finish in one piece")
    sun(s, rotation=(35, -50, 0))
    # The ground reaches past the finish line and the far end of the canyon.
    box(s, "ground", [0, -0.5, 160], [600, 1, 700], [0.55, 0.42, 0.3, 1], "dirt", material={"_TextureScale": 80})
    road(s, "canyon", (0, -10), (0, 330), width=26)
    for i in range(14):
        z = i * 24
        building(s, f"rockL{i}", -22 - (i % 3) * 2, z, 12, 22, 8 + (i % 4) * 3, [0.6, 0.45, 0.35, 1], "gravel")
        building(s, f"rockR{i}", 22 + (i % 2) * 3, z + 10, 12, 22, 9 + (i % 3) * 3, [0.58, 0.44, 0.33, 1], "gravel")
    for i in range(16):
        x = -8 + (i * 7) % 17
        s.prefab(f"barrel{i}", "prefabs/barrel.json", position=[x, 0, 30 + i * 17])
    for i in range(5):
        s.add(f"lava{i}", [{"type": "BoxCollider", "size": [7, 2, 7], "center": [0, 0.5, 0], "isTrigger": True},
                           {"type": "LLB"}], position=[(-7 if i % 2 else 7), 0, 60 + i * 50])
        box(s, f"lava{i}Pool", [0, 0.02, 0], [7, 0.04, 7], [1, 0.35, 0.05, 1], "noise", collide=False,
            parent=f"lava{i}", material={"_Emission": [0.9, 0.3, 0.02]})
    for i in range(8):
        s.add(f"crate{i}", [{"type": "BoxCollider", "size": [1.6, 1.6, 1.6], "center": [0, 0.8, 0], "isTrigger": True},
                            {"type": "AudioSource", "clip": "crash"}, {"type": "TireTriggerSoundDestroy"}],
              position=[(i % 4) * 4 - 6, 0, 45 + i * 33])
        box(s, f"crate{i}Box", [0, 0.8, 0], [1.6, 1.6, 1.6], [0.75, 0.55, 0.3, 1], "wood", collide=False,
            parent=f"crate{i}")
    s.add("finishLine", [{"type": "BoxCollider", "size": [26, 4, 2], "center": [0, 2, 0], "isTrigger": True},
                         {"type": "LLBWin2T22TV"}], position=[0, 0, 320])
    gate(s, "finishArch", (0, 0, 322), 0, 26, GOOD)
    box(s, "finishStripe", [0, 0.03, 320], [26, 0.02, 3], [1, 1, 1, 1], "checker", collide=False)
    # The demo line weaves between the barrels and the lava (crates are fair game), leaves the
    # canyon past the finish and comes back round outside its east wall.
    hazards = [(-8 + (i * 7) % 17, 30 + i * 17, 0.7) for i in range(16)]
    hazards += [((-7 if i % 2 else 7), 60 + i * 50, 4.9) for i in range(5)]
    line = weave(hazards, 4, 340, 10, clearance=3.4)
    route(s, "course", line[::2] + [(20, 352), (45, 340), (45, 0), (30, -22), (10, -16)], name="Course")
    player_car(s, "drive_2", (0, 0.3, 0), 0, course="course", extra=[
        {"type": "detectHit2TV", "healthbar": ref("hudHealth"), "opponent": "Hit"},
        {"type": "detectHit3P", "healthbar": ref("hudArmour"), "opponent": "Hit",
         "DD1": ref("pip1"), "DD2": ref("pip2"), "DD3": ref("pip3"), "DD4": ref("pip4"), "DD5": ref("pip5")}])
    # The car's underbody sensor is tagged "End": lava and the finish line react to it.
    car_sensor(s, "underbody", "End", (1.4, 0.3, 3.4), (0, 0.45, 0))
    hud(s, count=False, health=[("hudHealth", "HEALTH", 100), ("hudArmour", "ARMOUR", 100)])
    for i in range(5):
        image(s, f"pip{i + 1}", [1012 + i * 36, 134, 28, 14], ACCENT)
    touch_controls(s)
    pause(s)
    level_keys(s)
    s.write()


# ---------------------------------------------------------------- 8: Checkpoints

def checkpoints():
    s = Level("8", "Checkpoints", "Reach the goal alive")
    sun(s, rotation=(45, 15, 0))
    box(s, "water", [0, -3, 150], [400, 0.5, 500], [0.15, 0.4, 0.75, 1], "noise", collide=False,
        material={"_Glossiness": 0.9, "_TextureScale": 30})
    s.add("drown", [{"type": "BoxCollider", "size": [400, 2, 500], "isTrigger": True}], tag="death",
          position=[0, -4, 150])
    # Islands joined by narrow causeways; fall off and you go back to the last checkpoint.
    islands = [(0, 0, 40), (0, 90, 30), (-40, 170, 30), (20, 250, 34), (0, 330, 50)]
    for i, (x, z, r) in enumerate(islands):
        box(s, f"island{i}", [x, -0.5, z], [r, 1, r], GRASS, "grass", material={"_TextureScale": r / 6})
        tree(s, f"palm{i}", x + r / 2 - 3, z + r / 2 - 3, 7)
    for i in range(len(islands) - 1):
        (ax, az, ar), (bx, bz, br) = islands[i], islands[i + 1]
        dx, dz = bx - ax, bz - az
        length = math.hypot(dx, dz)
        yaw = math.degrees(math.atan2(dx, dz))
        box(s, f"bridge{i}", [(ax + bx) / 2, -0.5, (az + bz) / 2], [8, 1, length], [0.5, 0.38, 0.25, 1], "wood",
            rotation=[0, yaw, 0], material={"_TileMetres": 4})
    for i, (x, z, _) in enumerate(islands[1:-1]):
        s.prefab(f"check{i}", "prefabs/checkpoint_flag.json", position=[x, 0, z])
    # A green cross on each island on the way across: past the flag, or before the goal.
    for i in range(1, len(islands)):
        x, z, _ = islands[i]
        if i + 1 < len(islands):
            nx, nz, _ = islands[i + 1]
            heading = math.atan2(nx - x, nz - z)
            x, z = x + 7 * math.sin(heading), z + 7 * math.cos(heading)
        else:
            z -= 16
        s.prefab(f"health{i - 1}", "prefabs/health_pack.json", position=[round(x, 2), 1.2, round(z, 2)],
                 components=[{"type": "pickup" if i % 2 == 0 else "pickup_Health"}])
    # The goal stands on the near half of the last island, leaving room to pull up beyond it.
    gx, gz, _ = islands[-1]
    gz -= 4
    s.add("goal", [{"type": "BoxCollider", "size": [10, 4, 10], "center": [0, 2, 0], "isTrigger": True}],
          tag="goal", position=[gx, 0, gz])
    box(s, "goalPad", [0, 0.05, 0], [10, 0.1, 10], [1, 0.85, 0.2, 1], "checker", collide=False, parent="goal",
        material={"_Emission": [0.5, 0.4, 0.05]})
    box(s, "trophy", [0, 1.5, 0], [1, 3, 1], COIN, shape="cylinder", collide=False, parent="goal",
        material={"_Emission": [0.8, 0.6, 0.1]})
    # The demo line: island to island over the bridges, onto the goal, a turn on the last island;
    # the loop closes far out over the water so it never runs beside the way out.
    # Each bridge has a waypoint at its middle, so the car runs along it, not across its edge.
    line = [(0, -5)]
    for (ax, az, _), (bx, bz, _) in zip(islands, islands[1:]):
        line.append(((ax + bx) / 2, (az + bz) / 2))
        if (bx, bz) != islands[-1][:2]:
            line.append((bx, bz))
    line += [(gx, gz - 16), (gx, gz)]
    line += [(gx, gz + 12)] + arc((gx - 10, gz + 12), 10, 90, -90, step=45)[1:]
    line += [(-60, gz), (-80, 150), (-60, -30), (-20, -30)]
    route(s, "course", line, name="Course")
    player_car(s, "CarUserControl14", (0, 0.3, -10), 0, course="course", extra=[
        {"type": "respawn"},
        {"type": "Animator", "states": [
            {"name": "LOSE00", "length": 0.6, "loop": False,
             "keys": [{"path": "flag", "time": 0, "scale": [1, 0.2, 1]}, {"path": "flag", "time": 0.6, "scale": [1, 1, 1]}]},
            {"name": "WIN00", "length": 1.0, "loop": False,
             "keys": [{"path": "flag", "time": 0, "position": [0.7, 1.2, -1.9]},
                      {"path": "flag", "time": 1.0, "position": [0.7, 2.2, -1.9]}]}]},
        {"type": "PlayerManager", "healthBar": ref("hudHealth")},
        {"type": "RE", "safePoints": [ref("check0"), ref("check1"), ref("check2")]}])
    # A pennant on a mast at the car's right rear corner, clear of the view ahead; the animations
    # squash it after a fall and raise it at the goal.
    s.add("flag", [], parent="car", position=[0.7, 1.2, -1.9])
    box(s, "flagMast", [0, 0.35, 0], [0.04, 0.7, 0.04], [0.9, 0.9, 0.9, 1], collide=False, parent="flag")
    box(s, "flagCloth", [0, 0.58, -0.2], [0.03, 0.22, 0.36], [0.2, 0.6, 1, 1], collide=False, parent="flag",
        material={"_Emission": [0.05, 0.25, 0.6]})
    hud(s, count=False, health=[("hudHealth", "HEALTH", 100)])
    s.add("resetButton", [{"type": "TouchButton", "rect": [1126, 440, 130, 80], "button": "reset"}], parent="canvas")
    text(s, "resetLabel", [1126, 440, 130, 80], "RESET", 22, [1, 1, 1, 0.85], parent="resetButton")
    touch_controls(s)
    pause(s)
    level_keys(s)
    s.write()


# ---------------------------------------------------------------- 60: Time Trial

def time_trial():
    s = Level("60", "Time Trial", "Reach the finish in 100 s")
    sun(s, rotation=(40, -70, 0))
    ground(s, 800, "sand", SAND, scale=90)
    pts = oval_points(straight=300, radius=70, spacing=12)
    oval_track(s, pts, width=18)
    for i in range(24):
        a = i / 24 * 2 * math.pi
        building(s, f"mesa{i}", math.cos(a) * (125 + (i % 3) * 12), math.sin(a) * 260, 20, 24,
                 10 + (i % 5) * 5, [0.8, 0.5 + (i % 3) * 0.05, 0.35, 1], "sand")
    # Start on the east straight heading north; a wall behind the grid, the finish three
    # quarters of the way round (at the middle of the west straight).
    barrier(s, "gridWall", (70, -140), 18, 90)
    s.add("finishLine", [{"type": "BoxCollider", "size": [18, 4, 2], "center": [0, 2, 0], "isTrigger": True},
                         {"type": "LLBWin2"}], position=[-70, 0, -60])
    gate(s, "finishArch", (-70, 0, -60), 0, 18, GOOD)
    box(s, "finishStripe", [-70, 0.03, -60], [18, 0.02, 3], [1, 1, 1, 1], "checker", collide=False)
    player_car(s, "CarUserControl", (70, 0.3, -130), 0,
               extra=[{"type": "Vehicles.Car.AIRoute", "circuit": ref("course")}], driver_child=True)
    refs = {n: ref("hudGoal") for n in ["BallS", "RI", "BR", "HD", "LF", "RH", "CT", "RT", "CamB", "CamM", "CB", "PS"]}
    # Time-up ends the attempt: the finish line and the driving are switched off with the HUD.
    refs.update({"RI": ref("touchRight"), "LF": ref("touchLeft"), "CT": ref("touchGas"), "BR": ref("touchBrake"),
                 "PS": ref("pauseButton"), "HD": ref("finishLine"), "CamB": ref("driver")})
    s.add("clock", [dict({"type": "CountDown", "text": ref("hudTimer"), "Ball": ref("timeUp")}, **refs)])
    finish_countdown(s, count=False)  # nothing to collect: the clock is the HUD


# ---------------------------------------------------------------- 17: Bonus Arena

def bonus_arena():
    s = Level("17", "Bonus Arena", "Find the 2 gold coins")
    sun(s, rotation=(60, 0, 0))
    stunt_lot(s, 120)
    for i in range(8):
        a = i / 8 * 2 * math.pi
        ramp(s, f"bowl{i}", (math.sin(a) * 45, 0, math.cos(a) * 45), math.degrees(a) + 180, size=(10, 2.5, 8),
             colour=BUILDING_COLOURS[i])
    coin(s, "coin0", [30, 1.2, 30])
    coin(s, "coin1", [-35, 1.2, -25])
    s.add("faceSign", [{"type": "faceCamera"}], position=[0, 6, 0])
    box(s, "signBoard", [0, 0, 0], [6, 2, 0.2], ACCENT, "checker", collide=False, parent="faceSign",
        material={"_Emission": [0.6, 0.35, 0.05], "_TileMetres": 1})
    # On a post, so the board stands in the arena instead of floating over it.
    box(s, "signPost", [0, -3.5, 0], [0.3, 5, 0.3], [0.15, 0.15, 0.18, 1], collide=False, parent="faceSign")
    player_car(s, "CarUserControl14", (0, 0.3, -20), 0, extra=[{"type": "FollowTargetOnStart"}])
    camera_switch(s, (0, 0.3, -20), 0)
    finish(s)


def all_levels():
    prefabs()
    city_run()
    hill_road()
    summit()
    stunt_park()
    stunt_finale()
    oval_race()
    countdown()
    target_range()
    crash_zone()
    checkpoints()
    time_trial()
    bonus_arena()
