"""The arcade tour, levels 9 to 16: a night city, a mountain pass, a desert rally, a harbour, an ice
lake, a forest track, a two-lap grand prix and a pursuit. Each has its own place and idea, walls
that keep the car on its course and a way to lose."""
import json
import math
import os
import common
from common import GOOD, box, ref, sun
from kit import (ASPHALT, BUILDING_COLOURS, CAR_LAYER, SAND, Level, arc, building, car_sensor, coin, finish_race,
                 gate, ground, hud, level_keys, paint, pause, player_car, ramp, rivals, road, route, touch_controls,
                 tree)
from levels import RIVAL_COLOURS, finish_countdown

# The objects each countdown switches off at time-up, in its own order.
TIMER_FIELDS = {
    "CountDown1": ["BallS", "RI", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2"],
    "CountDown2E": ["BallS", "RI", "BR", "HD", "LF", "RH", "CM", "RT", "CamB", "CamM", "CB", "PS"],
    "CountDown4": ["BallS", "RI", "BR", "HD", "LF", "RH", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2", "E3"],
    "CountDown4T": ["BallS", "RI", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS"],
    "CountDown9": ["BallS", "RI", "BR", "HD", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "CB2", "CB3",
                   "E1", "E2", "E3"],
    "CountDown10": ["BallS", "RI", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "RD",
                    "RD2"],
    "CountDown11": ["BallS", "RI", "BR", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM"],
    "CountDown15": ["BallS", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "E1", "E2", "E3", "E4",
                    "E5", "E6", "E7", "E8", "E9"],
    "CountDown19": ["BallS", "RI", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2", "E3",
                    "E4", "E5", "E6"],
}

# What time-up switches off: the driving, the finish (where there is one), the touch pads, the
# pause button and the goal line; whatever the member has room for, in this order.
TIME_UP_OFF = ["driver", "finishLine", "touchGas", "touchBrake", "touchLeft", "touchRight", "pauseButton", "hudGoal"]


def clock(s, member, has_finish=True, has_driver=True, off=None):
    """The level's countdown; at time-up the time-up panel shows and the driving stops."""
    off = off or [o for o in TIME_UP_OFF if (has_finish or o != "finishLine") and (has_driver or o != "driver")]
    fields = TIMER_FIELDS[member]
    refs = {name: ref(off[i] if i < len(off) else "hudGoal") for i, name in enumerate(fields)}
    s.add("clock", [dict({"type": member, "text": ref("hudTimer"), "Ball": ref("timeUp")}, **refs)])


def extend(p, q, d):
    """The point d metres beyond p on the line from q through p."""
    dx, dz = p[0] - q[0], p[1] - q[1]
    length = math.hypot(dx, dz)
    return p[0] + dx / length * d, p[1] + dz / length * d


def offset_line(pts, d, closed):
    """The polyline pts moved d metres to its right, with mitred corners, so the walls of a bend
    meet instead of crossing the road."""
    n = len(pts)

    def normal(i, j):
        (ax, az), (bx, bz) = pts[i], pts[j]
        length = math.hypot(bx - ax, bz - az)
        return (bz - az) / length, -(bx - ax) / length

    out = []
    for i in range(n):
        before = normal(i - 1, i) if (closed or i > 0) else None
        after = normal(i, (i + 1) % n) if (closed or i < n - 1) else None
        n1, n2 = before or after, after or before
        mx, mz = n1[0] + n2[0], n1[1] + n2[1]
        m = math.hypot(mx, mz)
        mx, mz = mx / m, mz / m
        scale = d / max(0.2, mx * n1[0] + mz * n1[1])
        out.append((pts[i][0] + mx * scale, pts[i][1] + mz * scale))
    return out


def wall_along(s, id, line, height, colour, texture, closed):
    n = len(line)
    for i in range(n if closed else n - 1):
        (ax, az), (bx, bz) = line[i], line[(i + 1) % n]
        length = math.hypot(bx - ax, bz - az)
        yaw = math.degrees(math.atan2(bx - ax, bz - az))
        box(s, f"{id}{i}", [round((ax + bx) / 2, 3), height / 2, round((az + bz) / 2, 3)],
            [0.8, height, round(length + 0.6, 3)], colour, texture, rotation=[0, round(yaw, 3), 0],
            material={"_TileMetres": 4})


def lane(s, id, pts, width, wall_colour, texture="asphalt", colour=ASPHALT, wall_height=1.2,
         wall_texture="stripes", closed=False, markings=True):
    """A road along the points (x, z) with a wall on each side, so the car stays on it."""
    n = len(pts)
    for i in range(n if closed else n - 1):
        (ax, az), (bx, bz) = pts[i], pts[(i + 1) % n]
        length = math.hypot(bx - ax, bz - az)
        yaw = round(math.degrees(math.atan2(bx - ax, bz - az)), 3)
        cx, cz = round((ax + bx) / 2, 3), round((az + bz) / 2, 3)
        box(s, f"{id}{i}", [cx, 0.01, cz], [width, 0.02, round(length + width * 0.5, 3)], colour, texture,
            collide=False, rotation=[0, yaw, 0], material={"_TileMetres": 10})
        if markings and i % 2 == 0:
            box(s, f"{id}{i}Dash", [cx, 0.025, cz], [0.25, 0.01, 3], [0.95, 0.95, 0.9, 1], collide=False,
                rotation=[0, yaw, 0])
    if not closed:  # the side walls run on to the end walls, 6 m past each end
        pts = [extend(pts[0], pts[1], 6)] + list(pts) + [extend(pts[-1], pts[-2], 6)]
    for side, k in (("L", -1), ("R", 1)):
        wall_along(s, f"{id}Wall{side}", offset_line(pts, k * (width / 2 + 0.4), closed), wall_height,
                   wall_colour, wall_texture, closed)
    if not closed:
        for tag, (p, q) in (("Start", (pts[0], pts[1])), ("End", (pts[-1], pts[-2]))):
            dx, dz = p[0] - q[0], p[1] - q[1]
            box(s, f"{id}{tag}Wall", [round(p[0], 3), wall_height / 2, round(p[1], 3)], [width + 2, wall_height, 0.8],
                wall_colour, wall_texture, rotation=[0, round(math.degrees(math.atan2(dx, dz)), 3), 0])


def along(pts, spacing):
    """Points every `spacing` metres along an open polyline, with the heading there (degrees)."""
    out, carry = [], 0.0
    for (ax, az), (bx, bz) in zip(pts, pts[1:]):
        length = math.hypot(bx - ax, bz - az)
        heading = math.degrees(math.atan2(bx - ax, bz - az))
        d = carry
        while d < length:
            t = d / length
            out.append(((ax + (bx - ax) * t, az + (bz - az) * t), heading))
            d += spacing
        carry = d - length
    return out


def rounded(pts, radius, closed=False, step=15):
    """The polyline with each corner replaced by an arc of the given radius (smaller where the
    legs are short), so a car at speed can follow it."""
    n = len(pts)
    out = []
    for i in range(n):
        if not closed and i in (0, n - 1):
            out.append(pts[i])
            continue
        (px, pz), (cx, cz), (nx, nz) = pts[i - 1], pts[i], pts[(i + 1) % n]
        a1 = math.atan2(cx - px, cz - pz)
        a2 = math.atan2(nx - cx, nz - cz)
        turn = (a2 - a1 + math.pi) % (2 * math.pi) - math.pi
        if abs(turn) < 1e-3:
            out.append(pts[i])
            continue
        r = min(radius, 0.45 * math.dist(pts[i - 1], pts[i]) / math.tan(abs(turn) / 2),
                0.45 * math.dist(pts[i], pts[(i + 1) % n]) / math.tan(abs(turn) / 2))
        cut = r * math.tan(abs(turn) / 2)
        k = max(2, int(math.degrees(abs(turn)) / step))
        sx, sz = cx - math.sin(a1) * cut, cz - math.cos(a1) * cut
        side = 1 if turn > 0 else -1  # the arc's centre lies to the right for a right turn
        ox, oz = sx + side * math.cos(a1) * r, sz - side * math.sin(a1) * r
        start = math.atan2(sx - ox, sz - oz)
        for j in range(k + 1):
            a = start + turn * j / k
            out.append((round(ox + r * math.sin(a), 2), round(oz + r * math.cos(a), 2)))
    return out


def perimeter(loop):
    return sum(math.dist(loop[i], loop[(i + 1) % len(loop)]) for i in range(len(loop)))


def finish_line(s, pos, yaw, width, member, colour=GOOD):
    """A trigger across the course at pos with an arch and a chequered stripe."""
    s.add("finishLine", [{"type": "BoxCollider", "size": [width, 4, 2], "center": [0, 2, 0], "isTrigger": True},
                         {"type": member}], position=[pos[0], 0, pos[1]], rotation=[0, yaw, 0])
    gate(s, "finishArch", (pos[0], 0, pos[1]), yaw, width, colour)
    box(s, "finishStripe", [0, 0.03, 0], [width, 0.02, 3], [1, 1, 1, 1], "checker", collide=False,
        parent="finishLine")


def hairpins(x0, z0, legs, length, gap, radius_step=10):
    """A switchback: legs north and south joined by half circles, each leg `gap` further east."""
    pts = []
    for k in range(legs):
        x = x0 + k * gap
        zs, ze = (z0, z0 + length) if k % 2 == 0 else (z0 + length, z0)
        pts.append((x, zs))
        pts.append((x, ze))
        if k + 1 < legs:
            # Half a circle beyond the leg's end, over to the start of the next leg.
            r, cx, up = gap / 2, x + gap / 2, 1 if k % 2 == 0 else -1
            bend = [(cx - r * math.cos(math.radians(a)), ze + up * r * math.sin(math.radians(a)))
                    for a in range(0, 181, radius_step)]
            pts += bend[1:-1]
    return [(round(x, 2), round(z, 2)) for x, z in pts]


def night_sky(s):
    """A dark blue sky and a faint moon in place of the sun."""
    s.add("sun", [{"type": "Light", "kind": "directional", "color": [0.55, 0.62, 0.9, 1], "intensity": 0.25,
                   "shadows": False}], rotation=[50, -30, 0])


def night_camera_fix(s):
    """The chase camera of a night level clears to the night sky's colour."""
    for o in s.objects:
        if o["id"] == "camera":
            for c in o["components"]:
                if c["type"] == "Camera":
                    c["clearFlags"] = "color"
                    c["clearColor"] = [0.02, 0.03, 0.08, 1]


def street_lamp(s, id, x, z, colour=(1, 0.82, 0.55, 1)):
    s.add(id, [{"type": "Light", "kind": "point", "color": list(colour), "intensity": 2.2, "range": 26}],
          position=[x, 6.5, z])
    box(s, id + "Pole", [0, -3.25, 0], [0.25, 6.5, 0.25], [0.2, 0.2, 0.22, 1], "metal", collide=False, parent=id)
    box(s, id + "Bulb", [0, 0, 0], [0.7, 0.3, 0.7], list(colour), shape="sphere", collide=False, parent=id,
        material={"_Emission": [c * 0.9 for c in colour[:3]]})


# ---------------------------------------------------------------- 9: Night City

def night_city():
    s = Level("9", "Night City", "32 coins before dawn")
    night_sky(s)
    ground(s, 600, "concrete", [0.22, 0.23, 0.27, 1], scale=80)
    # A loop of streets round three blocks: north up the avenue, east, south, a jog west and back.
    corners = [(0, -60), (0, 240), (140, 240), (140, 120), (70, 120), (70, -60)]
    loop = rounded(corners, 30, closed=True)
    lane(s, "street", loop, 14, [0.35, 0.36, 0.4, 1], closed=True, wall_texture="concrete", wall_height=1.0)
    blocks = [(-45, 90, 60, 300), (70, 180, 110, 90), (35, 30, 40, 150), (190, 120, 60, 240), (105, 30, 44, 140),
              (70, 290, 240, 60), (35, -110, 150, 60)]
    for i, (x, z, w, d) in enumerate(blocks):
        h = 18 + (i * 7) % 24
        # The facades' own lit windows glow in the dark.
        building(s, f"block{i}", x, z, w - 6, d - 6, h, [c * 0.55 for c in BUILDING_COLOURS[i][:3]] + [1], "brick")
    for i, ((x, z), heading) in enumerate(along(loop + [loop[0]], 38)):
        side = 1 if i % 2 else -1
        hx, hz = math.cos(math.radians(heading)), -math.sin(math.radians(heading))
        street_lamp(s, f"lamp{i}", round(x + side * 8 * hx, 2), round(z + side * 8 * hz, 2))
    # Coins down the middle of the straights, clear of the corners, all the way round.
    k = 0
    for (ax, az), (bx, bz) in zip(corners, corners[1:] + corners[:1]):
        length = math.hypot(bx - ax, bz - az)
        for d in range(40, int(length) - 39, 12):
            coin(s, f"coin{k}", [round(ax + (bx - ax) * d / length, 2), 1.2, round(az + (bz - az) * d / length, 2)])
            k += 1
    route(s, "course", loop, name="Course")
    # The driver stays on the car's body, which meets the coins.
    # On the avenue's straight, past the rounded corner at its south end.
    player_car(s, "CarUserControl11", (0, 0.3, -28), 0, course="course")
    night_camera_fix(s)
    clock(s, "CountDown10", has_finish=False, has_driver=False)
    finish_countdown(s)


# ---------------------------------------------------------------- 10: Mountain Pass

def mountain_pass():
    s = Level("10", "Mountain Pass", "Over the pass in 131 s")
    sun(s, rotation=(30, 60, 0), intensity=1.25)
    ground(s, 700, "gravel", [0.5, 0.48, 0.45, 1], scale=70)
    pts = hairpins(-90, -60, 5, 150, 44)
    lane(s, "pass", pts, 12, [0.92, 0.92, 0.95, 1], wall_height=1.1)
    # Rock faces and snowy peaks round the pass.
    for i in range(18):
        a = i / 18 * 2 * math.pi
        x, z = 30 + math.cos(a) * 220, 15 + math.sin(a) * 190
        h = 40 + (i * 13) % 50
        box(s, f"peak{i}", [round(x, 2), h / 2 - 4, round(z, 2)], [70, h, 70], [0.45, 0.42, 0.4, 1], "gravel",
            shape="sphere", collide=False)
        box(s, f"peak{i}Snow", [round(x, 2), h - 6, round(z, 2)], [36, 14, 36], [0.95, 0.96, 1, 1], shape="sphere",
            collide=False)
    for i in range(4):  # the rock between the legs of the switchback
        x = -90 + 22 + i * 44
        box(s, f"spur{i}", [x, 3, 15], [30, 6, 130], [0.48, 0.44, 0.4, 1], "gravel",
            material={"_TileMetres": 6})
    end = pts[-1]
    finish_line(s, (end[0], end[1] - 12), 0, 12, "LLBWin1")
    route(s, "course", pts + [(end[0], end[1] + 2)], name="Course")
    player_car(s, "CarUserControl", (pts[0][0], 0.3, pts[0][1] + 4), 0, course="course", driver_child=True)
    clock(s, "CountDown4")
    finish_countdown(s, count=False)


# ---------------------------------------------------------------- 11: Desert Rally

def rally_points():
    pts = [(0, 0), (0, 80)]
    pts += arc((40, 80), 40, 270, 450, step=15)[1:]  # over the top, then south
    pts += [(80, -40)]
    pts += arc((130, -40), 50, 270, 90, step=15)[1:]  # the wide bend under to the far side
    pts += [(180, 160)]
    pts += arc((130, 160), 50, 90, 0, step=15)[1:]  # a quarter round, then west to the finish
    pts += [(20, 210)]
    return [(round(x, 2), round(z, 2)) for x, z in pts]


def desert_rally():
    s = Level("11", "Desert Rally", "Jump the dunes in 167 s")
    sun(s, rotation=(60, -20, 0), intensity=1.4)
    ground(s, 800, "sand", SAND, scale=90)
    pts = rally_points()
    lane(s, "piste", pts, 16, [0.75, 0.55, 0.35, 1], texture="dirt", colour=[0.72, 0.58, 0.4, 1],
         wall_height=1.6, wall_texture="gravel", markings=False)
    # Jumps across the straights; a car that takes them flat out flies.
    jumps = [((0, 40), 0), ((80, -10), 180), ((180, 110), 0), ((50, 210), 270)]
    for k, ((x, z), yaw) in enumerate(jumps):
        ramp(s, f"jump{k}", (x, 0, z), yaw, size=(14, 1.4, 8), colour=[0.85, 0.45, 0.2, 1])
    for i in range(14):
        a = i / 14 * 2 * math.pi
        box(s, f"dune{i}", [round(90 + math.cos(a) * 260, 2), -2, round(90 + math.sin(a) * 260, 2)], [80, 18, 60],
            [0.86, 0.72, 0.5, 1], "sand", shape="sphere", collide=False)
        box(s, f"cactus{i}", [round(90 + math.cos(a + 0.2) * 150, 2), 2, round(90 + math.sin(a + 0.2) * 150, 2)],
            [0.8, 4, 0.8], [0.25, 0.55, 0.3, 1], shape="cylinder", collide=False)
    end = pts[-1]
    finish_line(s, (end[0] + 10, end[1]), 90, 16, "LLBWin2T22")
    route(s, "course", pts + [(end[0] - 2, end[1])], name="Course")
    player_car(s, "CarUserControl", (0, 0.3, 6), 0, course="course", driver_child=True)
    # The finish line reacts to the car's underbody sensor, tagged "End".
    car_sensor(s, "underbody", "End", (1.4, 0.3, 3.4), (0, 0.45, 0))
    clock(s, "CountDown4T")
    finish_countdown(s, count=False)


# ---------------------------------------------------------------- 12: Harbour

def harbour():
    s = Level("12", "Harbour", "The ferry before the fuel runs out")
    sun(s, rotation=(35, 140, 0), intensity=1.1)
    box(s, "sea", [0, -2.5, 100], [700, 0.5, 700], [0.1, 0.32, 0.5, 1], "noise", collide=False,
        material={"_Glossiness": 0.95, "_TextureScale": 40})
    s.add("drown", [{"type": "BoxCollider", "size": [700, 2, 700], "isTrigger": True}], tag="death",
          position=[0, -4, 100])
    # The quay, then narrow piers out to the ferry berth; each pier has a checkpoint at its head.
    box(s, "quay", [0, -0.5, 0], [120, 1, 40], [0.55, 0.55, 0.58, 1], "concrete", material={"_TileMetres": 10})
    piers = [((0, 20), (0, 110), 10), ((0, 110), (70, 110), 9), ((70, 110), (70, 200), 9), ((70, 200), (-30, 200), 10),
             ((-30, 200), (-30, 270), 9)]
    for i, ((ax, az), (bx, bz), w) in enumerate(piers):
        length = math.hypot(bx - ax, bz - az)
        yaw = math.degrees(math.atan2(bx - ax, bz - az))
        box(s, f"pier{i}", [(ax + bx) / 2, -0.5, (az + bz) / 2], [w, 1, length + w], [0.5, 0.38, 0.25, 1], "wood",
            rotation=[0, yaw, 0], material={"_TileMetres": 4})
        # A square pier head at each turn gives room to swing round onto the next pier.
        box(s, f"pierHead{i}", [bx, -0.5, bz], [18, 1, 18], [0.5, 0.38, 0.25, 1], "wood")
        if 0 < i:
            s.prefab(f"check{i}", "prefabs/checkpoint_flag.json", position=[ax, 0, az], rotation=[0, yaw, 0])
    # Cranes over the quay and the piers, their jibs turning; stacks of containers on the quay.
    for i, (x, z) in enumerate([(-40, 5), (35, 60), (110, 150), (20, 235)]):
        box(s, f"crane{i}", [x, 14, z], [2, 28, 2], [0.95, 0.7, 0.1, 1], "metal", collide=i == 0)
        s.add(f"crane{i}Jib", [{"type": "Rotate", "speed": [0, 0.15 + 0.05 * i, 0]}], position=[x, 28, z])
        box(s, f"crane{i}Arm", [0, 0, 9], [1.4, 1.4, 26], [0.95, 0.7, 0.1, 1], collide=False, parent=f"crane{i}Jib")
        box(s, f"crane{i}Cable", [0, -6, 20], [0.1, 12, 0.1], [0.2, 0.2, 0.2, 1], collide=False, parent=f"crane{i}Jib")
    for i in range(10):
        x, z = -55 + (i % 5) * 11, -12 + (i // 5) * 7
        box(s, f"container{i}", [x, 1.3, z], [10, 2.6, 2.6 * 2], BUILDING_COLOURS[i % 8], "metal",
            material={"_TileMetres": 3})
    # The ferry at the end of the last pier; its ramp is the finish.
    box(s, "ferry", [-30, 2, 300], [20, 6, 40], [0.9, 0.9, 0.92, 1], "metal", collide=False)
    box(s, "ferryStripe", [-30, 4.2, 300], [20.2, 0.8, 40.2], [0.8, 0.15, 0.12, 1], collide=False)
    finish_line(s, (-30, 266), 0, 8, "LLBWin2")
    line = [(0, -5), (0, 110), (70, 110), (70, 200), (-30, 200), (-30, 269)]
    route(s, "course", line, name="Course")
    player_car(s, "CarUserControl", (0, 0.3, -10), 0, course="course", driver_child=True, extra=[
        {"type": "PlayerManager_C3", "healthBar": ref("hudFuel")}])
    hud(s, count=False, health=[("hudFuel", "FUEL", 100)])
    touch_controls(s)
    pause(s)
    level_keys(s)
    s.write()


# ---------------------------------------------------------------- 13: Ice Lake

ICE_GRIP = 0.7  # of the tyres' usual grip: the car slides on the frozen lake


def icy_wheels():
    """Overrides that take the grip of all four tyres down to what they have on ice: the arcade
    car's own friction curves, each stiffness scaled."""
    with open(os.path.join(common.ASSETS, "prefabs", "arcade_car.json")) as f:
        car = json.load(f)
    out = {}
    for o in car["objects"]:
        for c in o.get("components", []):
            if c.get("type") == "WheelCollider":
                out[o["id"]] = {"WheelCollider": {
                    k: dict(c[k], stiffness=round(c[k].get("stiffness", 1) * ICE_GRIP, 3))
                    for k in ("forwardFriction", "sidewaysFriction")}}
    return out


def ice_lake():
    s = Level("13", "Ice Lake", "35 flags on the ice in 120 s")
    sun(s, rotation=(25, -60, 0), intensity=1.0)
    ground(s, 700, "white", [0.92, 0.94, 0.98, 1], scale=60)
    box(s, "ice", [0, 0.01, 60], [260, 0.02, 300], [0.86, 0.95, 1, 1], "noise", collide=False,
        material={"_Glossiness": 0.95, "_TextureScale": 20})
    # Snow banks round the lake keep the car on the ice.
    for i, (x, z, l, yaw) in enumerate([(0, 211, 262, 90), (0, -91, 262, 90), (131, 60, 304, 0), (-131, 60, 304, 0)]):
        box(s, f"bank{i}", [x, 1, z], [3, 2, l], [0.96, 0.97, 1, 1], rotation=[0, yaw, 0])
    for i in range(20):
        a = i / 20 * 2 * math.pi
        tree(s, f"pine{i}", round(math.cos(a) * 150, 2), round(60 + math.sin(a) * 190, 2), 9)
    # Flags round a figure of eight on the ice, tagged "End": the car's counter counts each one.
    loop = [(round(100 * math.sin(i / 72 * 2 * math.pi), 2), round(60 + 40 * math.sin(i / 72 * 4 * math.pi), 2))
            for i in range(72)]
    flags = along(loop + [loop[0]], perimeter(loop) / 36)
    for i, ((x, z), heading) in enumerate(flags[:36]):
        gate(s, f"flag{i}", (round(x, 2), 0, round(z, 2)), round(heading, 1), 9, [0.2, 0.6, 1, 1], tag="End", low=True)
    route(s, "course", loop, name="Course")
    player_car(s, "CarUserControl", (0, 0.3, 52), 45, course="course", driver_child=True,
               extra=[{"type": "HitBK1", "countText": ref("hudCount"), "winText": ref("hudWin")}],
               overrides=icy_wheels())
    clock(s, "CountDown15", has_finish=False)
    finish_countdown(s)


# ---------------------------------------------------------------- 14: Forest Track

def forest_points():
    pts = [(0, 0)]
    for i in range(1, 66):
        z = i * 10
        pts.append((round(34 * math.sin(z / 40) + 12 * math.sin(z / 97), 2), z))
    return pts


def forest_track():
    s = Level("14", "Forest Track", "Through the woods in 100 s")
    sun(s, rotation=(55, 20, 0), intensity=1.05)
    # The ground reaches well past both ends of the trail.
    box(s, "ground", [0, -0.5, 325], [800, 1, 900], [0.3, 0.5, 0.25, 1], "grass", material={"_TextureScale": 100})
    pts = forest_points()
    lane(s, "trail", pts, 11, [0.45, 0.32, 0.2, 1], texture="dirt", colour=[0.5, 0.4, 0.28, 1], wall_height=1.0,
         wall_texture="wood", markings=False)
    k = 0
    for i, ((x, z), heading) in enumerate(along(pts, 9)):
        hx, hz = math.cos(math.radians(heading)), -math.sin(math.radians(heading))
        for side in (-1, 1):
            d = 10 + (i * 7 + side * 3) % 9
            tree(s, f"fir{k}", round(x + side * d * hx, 2), round(z + side * d * hz, 2), 8 + (i * 5 % 4))
            k += 1
    # A fallen tree swings down across the trail behind the car once it passes the old oak.
    s.add("oakGate", [{"type": "BoxCollider", "size": [11, 4, 2], "center": [0, 2, 0], "isTrigger": True},
                      {"type": "Anim3", "myAnimation": ref("fallenTree")}], position=[pts[12][0], 0, pts[12][1]])
    s.add("fallenTree", [{"type": "Animator", "enabled": False, "states": [
        {"name": "Fall", "length": 1.2, "loop": False,
         "keys": [{"path": "", "time": 0, "rotation": [0, 90, 80]}, {"path": "", "time": 1.2, "rotation": [0, 90, 0]}]}]}],
        position=[pts[10][0] - 6, 0.6, pts[10][1]], rotation=[0, 90, 80])
    box(s, "fallenTrunk", [0, 0, 6], [0.9, 0.9, 12], [0.42, 0.28, 0.16, 1], "wood", collide=False,
        parent="fallenTree")
    end = pts[-1]
    finish_line(s, (end[0], end[1] - 8), 0, 11, "LLBWin2")
    route(s, "course", pts + [(end[0], end[1] + 2)], name="Course")
    player_car(s, "CarUserControl", (0, 0.3, 4), 0, course="course", driver_child=True)
    clock(s, "CountDown19")
    finish_countdown(s, count=False)


# ---------------------------------------------------------------- 15: Grand Prix

def grand_prix():
    s = Level("15", "Grand Prix", "Two laps against seven rivals")
    sun(s, rotation=(50, -30, 0))
    ground(s, 700)
    # The east straight north, the north bend, the back straight south with a chicane, the south bend.
    pts = [(60, -120 + i * 10) for i in range(24)]
    pts += [(round(20 + 40 * math.cos(math.radians(a)), 2), round(110 + 40 * math.sin(math.radians(a)), 2))
            for a in range(0, 181, 15)]
    pts += [(-20, 90), (-20, 70), (-30, 50), (-30, 30), (-20, 10)] + [(-20, -10 - i * 10) for i in range(11)]
    pts += [(round(20 - 40 * math.cos(math.radians(a)), 2), round(-120 - 40 * math.sin(math.radians(a)), 2))
            for a in range(0, 180, 15)]
    road_pts = pts
    for i in range(len(road_pts)):
        a, b = road_pts[i], road_pts[(i + 1) % len(road_pts)]
        if a != b:
            road(s, f"track{i}", a, b, width=16, markings=(i % 2 == 0))
    route(s, "course", road_pts, name="Course", prefix="wp")
    for i in range(12):
        a = i / 12 * 2 * math.pi
        building(s, f"stand{i}", round(20 + math.cos(a) * 110, 2), round(math.sin(a) * 200, 2), 14, 10,
                 6 + (i % 3) * 3, BUILDING_COLOURS[i % 8], "concrete")
    colours = RIVAL_COLOURS + [[0.95, 0.45, 0.1, 1], [0.1, 0.8, 0.85, 1]]
    ids = rivals(s, [(57, -100), (63, -100), (57, -108), (63, -108), (57, -116), (63, -116), (57, -124)], colours)
    # Two laps: each lap's halfway gate raises the next line at the start, and only the line
    # raised on the second lap is the finish.
    rise = lambda at: {"type": "Animator", "enabled": False, "states": [
        {"name": "Rise", "length": 0.5, "loop": False,
         "keys": [{"path": "", "time": 0, "position": [at[0], -30, at[1]]},
                  {"path": "", "time": 0.5, "position": [at[0], 0, at[1]]}]}]}
    line_at, half_at = (60, -90), (-20, -20)
    trigger = {"type": "BoxCollider", "size": [16, 4, 2], "center": [0, 2, 0], "isTrigger": True}
    s.add("halfway1", [trigger, {"type": "Anim", "myAnimation": ref("lapLine")}], position=[half_at[0], 0, half_at[1]])
    s.add("lapLine", [trigger, {"type": "Anim2", "myAnimation": ref("halfway2")}, rise(line_at)],
          position=[line_at[0], -30, line_at[1]])
    s.add("halfway2", [trigger, {"type": "Anim4", "myAnimation": ref("finishLine")}, rise(half_at)],
          position=[half_at[0], -30, half_at[1]])
    s.add("finishLine", [trigger, {"type": "LLBWin1"}, rise(line_at)], position=[line_at[0], -30, line_at[1]])
    box(s, "finishStripe", [line_at[0], 0.03, line_at[1]], [16, 0.02, 2], [1, 1, 1, 1], "checker", collide=False)
    gate(s, "startArch", (line_at[0], 0, line_at[1]), 0, 16)
    player_car(s, "CarUserControl11", (60, 0.3, -132), 0, course="course")
    finish_race(s, ids, laps=2)


# ---------------------------------------------------------------- 16: Pursuit

def pursuit():
    s = Level("16", "Pursuit", "Outrun the police to the docks")
    sun(s, rotation=(50, -100, 0), intensity=1.0)
    ground(s, 800, "concrete", [0.45, 0.46, 0.5, 1], scale=90)
    corners = [(0, -70), (0, 140), (90, 140), (90, 40), (190, 40), (190, 260), (40, 260), (40, 340)]
    pts = rounded(corners, 28)
    lane(s, "escape", pts, 16, [0.3, 0.3, 0.34, 1], wall_height=1.4, wall_texture="concrete")
    for i in range(len(corners) - 1):
        (ax, az), (bx, bz) = corners[i], corners[i + 1]
        for j in range(3):
            t = (j + 0.5) / 3
            x, z = ax + (bx - ax) * t, az + (bz - az) * t
            dx, dz = bx - ax, bz - az
            length = math.hypot(dx, dz)
            nx, nz = dz / length, -dx / length
            for side in (-1, 1):
                building(s, f"shop{i}_{j}{'L' if side < 0 else 'R'}", round(x + side * nx * 22, 2),
                         round(z + side * nz * 22, 2), 16, 16, 10 + (i + j) % 4 * 5,
                         BUILDING_COLOURS[(i * 3 + j) % 8], "brick")
    # Police cars on the chase: they run the escape route behind the player, faster on the
    # straights, and take 7 health at every knock.
    for i, (x, z) in enumerate([(-4, -30), (4, -40), (0, -55)]):
        s.prefab(f"police{i}", "prefabs/ai_car.json", name=f"Police{i + 1}", tag="Hit", position=[x, 0.3, z],
                 overrides=dict({"car": {"Vehicles.Car.AIRoute": {"circuit": ref("course")},
                                         "Vehicles.Car.CarAIControl": {"m_LateralWanderDistance": 1}}},
                                **paint("car/", [0.1, 0.12, 0.3, 1], [0.95, 0.95, 0.97, 1])))
        box(s, f"police{i}Light", [0, 1.45, -0.2], [1.2, 0.16, 0.3], [0.2, 0.3, 1, 1], collide=False,
            parent=f"police{i}", material={"_Emission": [0.1, 0.2, 1.0]})
    end = pts[-1]
    finish_line(s, (end[0], end[1] - 10), 0, 16, "LLBWin1")
    route(s, "course", pts + [(end[0], end[1] + 2)], name="Course")
    player_car(s, "CarUserControl", (0, 0.3, 6), 0, course="course", driver_child=True, extra=[
        {"type": "detectHit2TV", "healthbar": ref("hudHealth"), "opponent": "Hit"}])
    # Knocks reach the car's bumper sensor, a trigger round its body.
    s.add("bumper", [{"type": "BoxCollider", "size": [2.6, 1.2, 5.2], "center": [0, 0.8, 0], "isTrigger": True}],
          parent="car", layer=CAR_LAYER)
    clock(s, "CountDown2E")
    finish_countdown(s, count=False, health=[("hudHealth", "HEALTH", 100)])


def all_tour_levels():
    night_city()
    mountain_pass()
    desert_rally()
    harbour()
    ice_lake()
    forest_track()
    grand_prix()
    pursuit()
