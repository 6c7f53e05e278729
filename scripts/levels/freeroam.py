"""The simulated car's scenes: a race circuit with kerbs and run-off, a drift arena, a hill climb
and open roads to roam. The car is the keyboard-driven coupe with its own tyre model; its speed,
traction-control switch and gearbox readouts are drawn by the car itself."""
import math
from catalogue import FREE_MENU, FREE_SCENES
from common import ACCENT, GOOD, INK_SOFT, PANEL, box, camera, canvas, image, ref, sun, text
from kit import (ASPHALT, BUILDING_COLOURS, GRASS, SAND, Level, building, finish_for, gate, ground, ribbon_road,
                 route, tree)
from levels import hill_course
from tour import along, clock, perimeter, rounded


class SimScene(Level):
    def __init__(self, name):
        _, title, goal = next(e for e in FREE_SCENES if e[0] == name)
        super().__init__(name, title, goal)


def sim_car(s, pos, yaw=0, course=None, extra=()):
    """The simulated coupe at pos facing yaw, a chase camera behind it, a fall-out volume that puts
    it back at its start and, with a course, the route a headless autopilot follows."""
    comps = [{"type": "respawn"}] + list(extra)
    if course:
        comps.append({"type": "Vehicles.Car.AIRoute", "circuit": ref(course)})
    s.prefab("car", "prefabs/sim_car.json", position=list(pos), rotation=[0, yaw, 0], components=comps)
    s.add("fallout", [{"type": "BoxCollider", "size": [4000, 10, 4000], "isTrigger": True}], tag="death",
          position=[0, -60, 0])
    back = (pos[0] - 8 * math.sin(math.radians(yaw)), pos[1] + 3.3, pos[2] - 8 * math.cos(math.radians(yaw)))
    camera(s, position=tuple(round(v, 3) for v in back), rotation=(12, yaw, 0),
           extra=[{"type": "CarCamera", "target": ref("car"), "height": 2.8}])


def sim_hud(s, count=None, timer=False):
    """Title card and goal at the top right (the car's own readouts sit at the top left), a count
    label for gates, a timer and the win message."""
    canvas(s)
    # Under the car's own readouts, so they read over a bright sky.
    image(s, "hudReadoutsPanel", [0, 0, 310, 104], PANEL)
    image(s, "hudTitlePanel", [930, 90, 330, 74], PANEL)
    image(s, "hudTitleAccent", [930, 90, 6, 74], ACCENT)
    text(s, "hudTitle", [948, 94, 310, 36], s.title.upper(), 26, [1, 1, 1, 1], "middleLeft")
    text(s, "hudGoal", [948, 128, 310, 30], s.goal, 18, INK_SOFT, "middleLeft")
    if count:
        image(s, "hudCountPanel", [500, 18, 280, 56], PANEL)
        text(s, "hudCount", [500, 18, 186, 56], "Count; 0", 30, ACCENT, "middleRight")
        text(s, "hudCountGoal", [692, 18, 88, 56], f"of {count}", 24, INK_SOFT, "middleLeft")
    else:  # the gate counter still writes to a label
        text(s, "hudCount", [0, 0, 10, 10], "", 10, [0, 0, 0, 0])
    text(s, "hudWin", [0, 250, 1280, 90], "", 56, ACCENT)
    if timer:
        image(s, "hudTimerPanel", [930, 172, 330, 56], PANEL)
        text(s, "hudTimer", [930, 172, 330, 56], "Time Left:180", 30, [1, 1, 1, 1])


def sim_finish(s, timer=False):
    """Pause, the back keys to the free-roam select, the time-up panel where there is a clock."""
    finish_for(s, FREE_MENU, "Free Roam", timed=timer)


def kerbs(s, id, pts, width, every=2):
    """Red and white kerb blocks along both edges of the bends of a closed course."""
    n = len(pts)
    k = 0
    for i in range(0, n, every):
        (ax, az), (bx, bz), (cx, cz) = pts[i - 1], pts[i], pts[(i + 1) % n]
        turn = math.atan2(cx - bx, cz - bz) - math.atan2(bx - ax, bz - az)
        turn = (turn + math.pi) % (2 * math.pi) - math.pi
        if abs(turn) < math.radians(4):
            continue
        yaw = math.degrees(math.atan2(cx - ax, cz - az))
        nx, nz = math.cos(math.radians(yaw)), -math.sin(math.radians(yaw))
        for side in (-1, 1):
            off = side * (width / 2 - 0.6)
            colour = [0.9, 0.12, 0.1, 1] if k % 2 else [0.95, 0.95, 0.95, 1]
            box(s, f"{id}{k}", [round(bx + nx * off, 2), 0.03, round(bz + nz * off, 2)], [1.2, 0.06, 4], colour,
                collide=False, rotation=[0, round(yaw, 2), 0])
            k += 1


def gates(s, loop, count, width, colour=(0.2, 0.9, 1, 1)):
    """`count` low gates tagged "End" evenly round a loop, half a gap on from its start (where the
    car starts: a gate there counted before the car had moved); the car's gate counter counts each."""
    half_gaps = along(loop + [loop[0]], perimeter(loop) / count / 2)
    for i, ((x, z), heading) in enumerate(half_gaps[1::2][:count]):
        gate(s, f"gate{i}", (round(x, 2), 0, round(z, 2)), round(heading, 1), width, list(colour), tag="End", low=True)


def gate_counter():
    return {"type": "HitBK1", "countText": ref("hudCount"), "winText": ref("hudWin")}


# ---------------------------------------------------------------- 16FR: Circuit

def circuit_points():
    corners = [(0, -150), (0, 150), (-60, 210), (-150, 170), (-120, 60), (-170, -20), (-110, -190)]
    return rounded(corners, 40, closed=True)


def circuit():
    s = SimScene("16FR")
    sun(s, rotation=(45, -40, 0))
    ground(s, 900, "grass", GRASS, scale=100)
    pts = circuit_points()
    # Gravel run-off round the outside of the course: a car that runs wide slows on it.
    for i in range(0, len(pts), 3):
        x, z = pts[i]
        box(s, f"runoff{i}", [x, 0.005, z], [34, 0.01, 34], [0.72, 0.66, 0.55, 1], "gravel", collide=False)
    flat_loop_road(s, "track", pts, 14)
    kerbs(s, "kerb", pts, 14)
    # Tyre walls far out keep the car on the circuit's land.
    for i, (x, z, l, yaw) in enumerate([(-85, 260, 280, 90), (-85, -250, 280, 90), (60, 0, 520, 0), (-230, 0, 520, 0)]):
        box(s, f"tyreWall{i}", [x, 0.6, z], [1.2, 1.2, l], [0.12, 0.12, 0.13, 1], rotation=[0, yaw, 0])
    for i in range(10):
        a = i / 10 * 2 * math.pi
        building(s, f"stand{i}", round(-85 + math.cos(a) * 190, 2), round(math.sin(a) * 300, 2), 20, 8, 7,
                 BUILDING_COLOURS[i % 8], "concrete")
    # A flying lap: the line counts once the car has been round the far hairpin.
    trigger = {"type": "BoxCollider", "size": [16, 4, 2], "center": [0, 2, 0], "isTrigger": True}
    (hx, hz), heading = along(pts + [pts[0]], perimeter(pts) / 2)[1]
    s.add("halfway", [trigger, {"type": "Anim", "myAnimation": ref("finishLine")}], position=[round(hx, 2), 0, round(hz, 2)],
          rotation=[0, round(heading, 2), 0])
    s.add("finishLine", [trigger, {"type": "LLBWin2"},
                         {"type": "Animator", "enabled": False, "states": [
                             {"name": "Rise", "length": 0.5, "loop": False,
                              "keys": [{"path": "", "time": 0, "position": [0, -30, -100]},
                                       {"path": "", "time": 0.5, "position": [0, 0, -100]}]}]}],
          position=[0, -30, -100])
    gate(s, "startArch", (0, 0, -100), 0, 14)
    box(s, "finishStripe", [0, 0.03, -100], [14, 0.02, 2], [1, 1, 1, 1], "checker", collide=False)
    route(s, "course", pts, name="Course")
    sim_car(s, (0, 0.05, -130), 0, course="course")
    sim_hud(s, timer=True)
    clock(s, "CountDown2E", off=["finishLine", "pauseButton", "hudGoal"])
    sim_finish(s, timer=True)


# ---------------------------------------------------------------- 16FR2: Drift Arena

def drift_arena():
    s = SimScene("16FR2")
    sun(s, rotation=(50, 30, 0))
    ground(s, 600, "concrete", [0.5, 0.5, 0.53, 1], scale=60)
    box(s, "pad", [0, 0.01, 0], [200, 0.02, 200], ASPHALT, "asphalt", collide=False, material={"_TextureScale": 20})
    for i, (x, z, yaw) in enumerate([(0, 100, 90), (0, -100, 90), (100, 0, 0), (-100, 0, 0)]):
        box(s, f"wall{i}", [x, 1, z], [1.5, 2, 202], [0.9, 0.9, 0.92, 1], "stripes", rotation=[0, yaw, 0],
            material={"_TileMetres": 8})
    # Gates round a figure of eight of two circles: drift the car round them.
    loop = [(round(45 - 45 * math.cos(math.radians(a)), 2), round(45 * math.sin(math.radians(a)), 2))
            for a in range(0, 360, 10)]
    loop += [(round(-45 + 45 * math.cos(math.radians(a)), 2), round(45 * math.sin(math.radians(a)), 2))
             for a in range(0, 360, 10)]
    gates(s, loop, 36, 9)
    for i in range(16):
        a = i / 16 * 2 * math.pi
        box(s, f"cone{i}", [round(45 + 8 * math.cos(a), 2), 0.4, round(8 * math.sin(a), 2)], [0.5, 0.8, 0.5],
            [1, 0.45, 0.05, 1], shape="cylinder", collide=False)
        box(s, f"coneB{i}", [round(-45 + 8 * math.cos(a), 2), 0.4, round(8 * math.sin(a), 2)], [0.5, 0.8, 0.5],
            [1, 0.45, 0.05, 1], shape="cylinder", collide=False)
    route(s, "course", loop, name="Course")
    sim_car(s, (0, 0.05, -3), 0, course="course", extra=[gate_counter()])
    sim_hud(s, count=35, timer=True)
    clock(s, "CountDown11", off=["pauseButton", "hudGoal", "hudCountPanel"])
    sim_finish(s, timer=True)


# ---------------------------------------------------------------- LF14: Hill Climb

def hill_climb():
    s = SimScene("LF14")
    sun(s, rotation=(35, 20, 0))
    pts, _, _, _ = hill_course(s, n=48, cell=6, seed=0.7)
    line = [(x, z) for x, _, z in pts]
    x, y, z = pts[-3]
    s.add("finishLine", [{"type": "BoxCollider", "size": [14, 6, 2], "center": [0, 3, 0], "isTrigger": True},
                         {"type": "LLBWin2"}], position=[x, y, z])
    gate(s, "summitArch", (x, y, z), 0, 14, GOOD)
    route(s, "course", line + [(line[-1][0], line[-1][1] + 60), (line[0][0] - 60, line[-1][1] + 60),
                              (line[0][0] - 60, line[0][1])], name="Course")
    x, y, z = pts[2]
    sim_car(s, (x, y + 0.5, z), 0, course="course")
    sim_hud(s)
    sim_finish(s)


# ---------------------------------------------------------------- LF15 and the free-roam roads

def flat_loop_road(s, id, pts, width):
    """One continuous road surface round the closed loop pts on flat ground (points every 5 m at
    most, so bends stay smooth)."""
    fine = []
    for (ax, az), (bx, bz) in zip(pts, pts[1:] + pts[:1]):
        steps = max(1, math.ceil(math.hypot(bx - ax, bz - az) / 5))
        fine += [(round(ax + (bx - ax) * k / steps, 2), round(az + (bz - az) * k / steps, 2)) for k in range(steps)]
    ribbon_road(s, id, fine, lambda x, z: 0.0, width=width, kerb=0, closed=True, lift=0.02)


def countryside(s, pts, width, trees=True):
    """A closed road along pts (one continuous surface, a dashed centre line), with trees on
    alternate sides where there are trees."""
    flat_loop_road(s, "lane", pts, width)
    for i, ((x, z), heading) in enumerate(along(pts + [pts[0]], 16)):
        box(s, f"laneDash{i}", [round(x, 2), 0.03, round(z, 2)], [0.25, 0.01, 3], [0.95, 0.95, 0.9, 1], collide=False,
            rotation=[0, round(heading, 2), 0])
    if not trees:
        return
    for i, ((x, z), heading) in enumerate(along(pts + [pts[0]], 24)):
        hx, hz = math.cos(math.radians(heading)), -math.sin(math.radians(heading))
        side = 1 if i % 2 else -1
        d = width / 2 + 6 + (i * 7 % 9)
        tree(s, f"tree{i}", round(x + side * d * hx, 2), round(z + side * d * hz, 2), 6 + i % 4)


def roam(name, sun_rot, ground_args, corners, radius, width, gates_count=None, props=None):
    s = SimScene(name)
    sun(s, rotation=sun_rot)
    size, texture, colour = ground_args
    ground(s, size, texture, colour, scale=size / 8)
    pts = rounded(corners, radius, closed=True)
    countryside(s, pts, width, trees=props is None)
    if props:
        props(s, pts, corners)
    if gates_count:
        gates(s, pts, gates_count, width)
    route(s, "course", pts, name="Course")
    (ax, az), (bx, bz) = pts[0], pts[1]
    yaw = round(math.degrees(math.atan2(bx - ax, bz - az)), 2)
    sim_car(s, (ax, 0.05, az), yaw, course="course", extra=[gate_counter()] if gates_count else [])
    sim_hud(s, count=35 if gates_count else None)
    sim_finish(s)


def city_blocks(s, pts, corners):
    for i in range(8):
        for j in range(6):
            x, z = -210 + i * 60, -150 + j * 60
            if min(math.dist((x, z), p) for p in pts) > 30:
                building(s, f"block{i}_{j}", x, z, 34, 34, 14 + (i * 5 + j * 3) % 30, BUILDING_COLOURS[(i + j) % 8])


def rally_props(s, pts, corners):
    for i in range(0, len(pts), 3):
        x, z = pts[i]
        box(s, f"rock{i}", [round(x + 14, 2), 1, round(z - 6, 2)], [4, 2.5, 3], [0.5, 0.45, 0.4, 1], "gravel",
            shape="sphere", collide=False)


def tunnels(s, pts, corners):
    """A long tunnel over the middle of each straight, lit inside, open at both ends."""
    for k, ((ax, az), (bx, bz)) in enumerate(zip(corners, corners[1:] + corners[:1])):
        length = math.hypot(bx - ax, bz - az) * 0.5
        yaw = round(math.degrees(math.atan2(bx - ax, bz - az)), 2)
        cx, cz = (ax + bx) / 2, (az + bz) / 2
        nx, nz = math.cos(math.radians(yaw)), -math.sin(math.radians(yaw))
        for side in (-1, 1):
            box(s, f"tunnel{k}Wall{'LR'[side > 0]}", [round(cx + side * nx * 8.5, 2), 3, round(cz + side * nz * 8.5, 2)],
                [1, 6, length], [0.45, 0.44, 0.42, 1], "concrete", rotation=[0, yaw, 0], material={"_TileMetres": 6})
        box(s, f"tunnel{k}Roof", [round(cx, 2), 6.5, round(cz, 2)], [18, 1, length], [0.4, 0.4, 0.4, 1], "concrete",
            rotation=[0, yaw, 0], material={"_TileMetres": 6})
        for j in range(4):
            t = (j + 0.5) / 4 - 0.5
            s.add(f"tunnel{k}Lamp{j}", [{"type": "Light", "kind": "point", "color": [1, 0.8, 0.5, 1], "intensity": 1.8,
                                         "range": 18}],
                  position=[round(cx + (bx - ax) * t * 0.5, 2), 5.5, round(cz + (bz - az) * t * 0.5, 2)])


def all_free_roam():
    circuit()
    drift_arena()
    hill_climb()
    roam("LF15", (45, -30, 0), (900, "grass", GRASS),
         [(0, -200), (0, 100), (-120, 220), (-260, 150), (-200, -60), (-90, -40), (-120, -240)], 45, 10, gates_count=36)
    roam("LF16FREE", (30, 110, 0), (1000, "sand", SAND),
         [(0, -300), (60, 0), (0, 300), (-200, 360), (-320, 100), (-260, -260)], 80, 12)
    roam("LF17FREE", (60, -80, 0), (1200, "sand", [0.88, 0.7, 0.48, 1]),
         [(0, -400), (0, 400), (-300, 450), (-320, -420)], 120, 14)
    roam("MCFR1", (50, 30, 0), (800, "concrete", [0.5, 0.5, 0.53, 1]),
         [(0, -150), (0, 150), (-180, 150), (-180, 30), (-90, 30), (-90, -150)], 25, 14, props=city_blocks)
    roam("MRFR1", (40, 70, 0), (900, "dirt", [0.55, 0.42, 0.3, 1]),
         [(0, -200), (30, 0), (-20, 200), (-160, 230), (-210, 40), (-140, -120), (-160, -260)], 35, 9,
         props=rally_props)
    roam("MTUFR1", (45, -120, 0), (900, "grass", GRASS),
         [(0, -250), (0, 250), (-220, 250), (-220, -250)], 60, 12, props=tunnels)
