"""Level kit: the player's car, its camera, the HUD, pause panel, touch controls and keys that
every level has, plus props (coins, buildings, ramps, gates, barrels) in the house style."""
import math
from catalogue import level_record
from common import ACCENT, BAD, INK, INK_SOFT, PANEL, Scene, box, button, call, camera, canvas, image, ref, text

# The player's car has a layer of its own: the chase camera's wall check looks past it (and past
# the "Ignore Raycast" layer) at everything else.
CAR_LAYER = 8
CHASE_IGNORE = (1 << CAR_LAYER) | (1 << 2)

ASPHALT = [0.52, 0.53, 0.56, 1]
GRASS = [0.42, 0.62, 0.30, 1]
SAND = [0.85, 0.74, 0.52, 1]
BUILDING_COLOURS = [[0.86, 0.42, 0.32, 1], [0.35, 0.52, 0.78, 1], [0.92, 0.78, 0.42, 1], [0.45, 0.72, 0.6, 1],
                    [0.68, 0.5, 0.78, 1], [0.92, 0.6, 0.36, 1], [0.75, 0.76, 0.8, 1], [0.5, 0.62, 0.85, 1]]
COIN = [1.0, 0.8, 0.15, 1]


# What each level's count label counts up to (pickups, or targets in the range).
COUNT_GOALS = {"1": 127, "2": 20, "C2MOt": 4, "3": 35, "C4MO": 2, "5": 28, "6": 35, "17": 2, "9": 32, "13": 35}


class Level(Scene):
    def __init__(self, name, title, goal):
        super().__init__(name)
        self.title = title
        self.goal = goal
        self.hud_hidden = []  # objects a countdown may switch off


# ---------------------------------------------------------------- ground, roads, props

def ground(s, size=600, texture="grass", color=GRASS, scale=None):
    """The level's ground; past `size` it goes on out into the distance fog, so the world has no
    visible edge."""
    box(s, "ground", [0, -0.5, 0], [size, 1, size], color, texture,
        material={"_TextureScale": scale or size / 8})
    far = 2400
    box(s, "farGround", [0, -0.8, 0], [far, 1, far], color, texture, collide=False,
        material={"_TextureScale": (scale or size / 8) * far / size})


def road(s, id, a, b, width=12, color=ASPHALT, markings=True, y=0.0):
    """A straight asphalt strip from point a to point b (x, z) with a dashed centre line."""
    (ax, az), (bx, bz) = a, b
    dx, dz = bx - ax, bz - az
    length = math.hypot(dx, dz)
    yaw = math.degrees(math.atan2(dx, dz))
    cx, cz = (ax + bx) / 2, (az + bz) / 2
    box(s, id, [cx, y + 0.01, cz], [width, 0.02, length], color, "asphalt", collide=False, rotation=[0, yaw, 0],
        material={"_TileMetres": 10})
    if markings:
        dashes = int(length // 8)
        for i in range(dashes):
            t = (i + 0.5) / dashes
            box(s, f"{id}Dash{i}", [ax + dx * t, y + 0.025, az + dz * t], [0.25, 0.01, 3], [0.95, 0.95, 0.9, 1],
                collide=False, rotation=[0, yaw, 0])


def grid_height(heights, cell, origin, x, z):
    """The height of a height-field mesh at (x, z), on the same triangles the game draws and
    collides with (each cell split from its +x corner to its +z corner)."""
    fx, fz = (x - origin[0]) / cell, (z - origin[1]) / cell
    rows, cols = len(heights), len(heights[0])
    c = min(max(int(math.floor(fx)), 0), cols - 2)
    r = min(max(int(math.floor(fz)), 0), rows - 2)
    u, v = min(max(fx - c, 0.0), 1.0), min(max(fz - r, 0.0), 1.0)
    a, b, d, e = heights[r][c], heights[r][c + 1], heights[r + 1][c], heights[r + 1][c + 1]
    if u + v <= 1:
        return a + (b - a) * u + (d - a) * v
    return e + (d - e) * (1 - u) + (b - e) * (1 - v)


class MeshData:
    """Vertex arrays for a MeshFilter, with quads turned to face a given way."""

    def __init__(self):
        self.vertices, self.uv, self.triangles = [], [], []

    def vert(self, p, uv):
        self.vertices.append([round(c, 3) for c in p])
        self.uv.append([round(c, 3) for c in uv])
        return len(self.vertices) - 1

    def quad(self, a, b, c, d, facing):
        """Corners in order round the quad; the winding is chosen so the front faces `facing`
        (the game's triangles are clockwise seen from the front)."""
        pa, pb, pc = (self.vertices[i] for i in (a, b, c))
        e1 = [pb[k] - pa[k] for k in range(3)]
        e2 = [pc[k] - pa[k] for k in range(3)]
        n = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
        if sum(n[k] * facing[k] for k in range(3)) < 0:
            a, c = c, a
        self.triangles += [a, b, c, a, c, d]

    def json(self):
        return {"vertices": self.vertices, "triangles": self.triangles, "uv": self.uv}


def ribbon_road(s, id, centre, height, width=10, kerb=0.7, color=ASPHALT, closed=False, lift=0.06):
    """A continuous road along a centre line of (x, z) points, laid `lift` metres over the ground
    given by height(x, z), with red and white kerbs (kerb m wide; none for 0) standing a little
    proud along both edges. A closed road runs on from the last point back to the first."""
    road, kerbs = MeshData(), MeshData()
    across = [-0.5, -0.25, 0, 0.25, 0.5]
    dist = 0.0
    rows = []
    n = len(centre)
    for i, (x, z) in enumerate(centre + centre[:1] if closed else centre):
        if closed:
            (ax, az), (bx, bz) = centre[(i - 1) % n], centre[(i + 1) % n]
        else:
            (ax, az), (bx, bz) = centre[max(i - 1, 0)], centre[min(i + 1, n - 1)]
        l = math.hypot(bx - ax, bz - az) or 1.0
        rx, rz = (bz - az) / l, -(bx - ax) / l  # to the right of the direction of travel
        if i:
            dist += math.hypot(x - centre[i - 1][0], z - centre[i - 1][1])
        at = lambda o: (x + rx * o, z + rz * o)
        row = [road.vert((px, height(px, pz) + lift, pz), (t + 0.5, dist / width))
               for t in across for px, pz in [at(t * width)]]
        sides = []
        for side in (-1, 1):
            inner, outer = at(side * width / 2), at(side * (width / 2 + kerb))
            hi, ho = height(*inner), height(*outer)
            v = dist / 12  # stripes of 1.5 m
            top = lift + 0.1
            sides.append([kerbs.vert((inner[0], hi + lift, inner[1]), (v, 0)),   # inner face
                          kerbs.vert((inner[0], hi + top, inner[1]), (v, 0.2)),
                          kerbs.vert((inner[0], hi + top, inner[1]), (v, 0.2)),  # top
                          kerbs.vert((outer[0], ho + top, outer[1]), (v, 0.8)),
                          kerbs.vert((outer[0], ho + top, outer[1]), (v, 0.8)),  # outer face
                          kerbs.vert((outer[0], ho - 0.25, outer[1]), (v, 1))])
        rows.append((row, sides, (rx, rz)))
    for (row0, sides0, r0), (row1, sides1, _) in zip(rows, rows[1:]):
        for k in range(len(across) - 1):
            road.quad(row0[k], row1[k], row1[k + 1], row0[k + 1], (0, 1, 0))
        for side, (a, b) in zip((-1, 1), zip(sides0, sides1)):
            inward = (-side * r0[0], 0, -side * r0[1])  # towards the road's centre
            kerbs.quad(a[0], b[0], b[1], a[1], inward)
            kerbs.quad(a[2], b[2], b[3], a[3], (0, 1, 0))
            kerbs.quad(a[4], b[4], b[5], a[5], (-inward[0], 0, -inward[2]))
    s.add(id, [{"type": "MeshFilter", "mesh": road.json()},
               {"type": "MeshRenderer", "color": color, "texture": "asphalt"}])
    if kerb:
        s.add(id + "Kerbs", [{"type": "MeshFilter", "mesh": kerbs.json()},
                             {"type": "MeshRenderer", "color": [1, 1, 1, 1], "texture": "stripes"}])


# The building models' paints (scripts/models), for picking the one nearest a block's colour.
BUILDING_MODELS = {"sand": [0.9, 0.8, 0.62], "brick": [0.72, 0.36, 0.26], "blue": [0.45, 0.58, 0.78],
                   "grey": [0.7, 0.72, 0.75], "green": [0.5, 0.7, 0.58]}


def building_model(colour):
    return min(BUILDING_MODELS, key=lambda k: sum((a - b) ** 2 for a, b in zip(BUILDING_MODELS[k], colour[:3])))


def building(s, id, x, z, w, d, h, colour, texture="brick"):
    """A block w x d, h tall, standing at (x, z). Town blocks ("brick") are the building model in
    the paint nearest `colour`, its window facade tiling in metres so storeys keep their height on
    any block; stands, rocks and mesas are boxes of their texture, also tiled in metres."""
    if texture == "brick":
        s.add(id, [{"type": "BoxCollider", "center": [0, 0.5, 0]}], position=[x, 0, z], scale=[w, h, d],
              model=f"models/building_{building_model(colour)}.glb")
        return
    box(s, id, [x, h / 2, z], [w, h, d], colour, texture, material={"_TileMetres": 6})
    box(s, id + "Roof", [x, h + 0.15, z], [w + 0.4, 0.3, d + 0.4], [0.25, 0.26, 0.3, 1], collide=False)


def tree(s, id, x, z, h=5, y=0.0):
    """A tree about h metres tall standing at (x, z): pines and round trees by turns, each turned
    its own way so rows of them do not look stamped."""
    seed = sum(ord(ch) for ch in id)
    kind, size = ("tree", 5.2) if seed % 2 else ("round_tree", 4.1)
    s.add(id, [], position=[x, y, z], rotation=[0, seed * 37 % 360, 0], scale=[round(h / size, 3)] * 3,
          model=f"models/{kind}.glb")


def prop(s, id, kind, pos, yaw=0, scale=1.0):
    """A model placed for looks only (no collider): cones, crates, flags, barriers."""
    s.add(id, [], position=list(pos), rotation=[0, yaw, 0], scale=[scale] * 3, model=f"models/{kind}.glb")


def coin(s, id, pos, parent=None):
    return s.prefab(id, "prefabs/coin.json", parent=parent, position=list(pos))


def ramp(s, id, pos, yaw=0, size=(6, 1.6, 9), colour=(0.95, 0.55, 0.15, 1)):
    """A wedge standing on the ground at pos, rising along its heading to its full height."""
    pos = (pos[0], pos[1] + size[1] / 2, pos[2])  # the mesh is centred on its origin
    s.add(id, [{"type": "MeshFilter", "mesh": "ramp"},
               {"type": "MeshRenderer", "color": list(colour), "texture": "stripes"},
               {"type": "MeshCollider", "mesh": "ramp", "convex": True}],
          position=list(pos), rotation=[0, yaw, 0], scale=list(size))


def barrier(s, id, pos, length, yaw=0, colour=(0.9, 0.9, 0.92, 1)):
    box(s, id, [pos[0], 0.5, pos[1]], [0.6, 1.0, length], list(colour), "stripes", rotation=[0, yaw, 0],
        material={"_TileMetres": 8})


def gate(s, id, pos, yaw=0, width=10, colour=ACCENT, tag=None, components=(), low=False):
    """An arch over the road with a trigger volume between its posts. A low trigger reaches only
    the car's body, not its cabin, so a counter on the car counts the gate once."""
    mat = {"_Emission": [c * 0.8 for c in colour[:3]]}
    volume = {"size": [width, 0.6, 1.5], "center": [0, 0.3, 0]} if low else {"size": [width, 4, 1.5], "center": [0, 2, 0]}
    s.add(id, [dict({"type": "BoxCollider", "isTrigger": True}, **volume)]
          + list(components), tag=tag, position=list(pos), rotation=[0, yaw, 0])
    for side, x in (("L", -width / 2), ("R", width / 2)):
        box(s, f"{id}Post{side}", [x, 2.2, 0], [0.5, 4.4, 0.5], [0.15, 0.15, 0.18, 1], collide=False, parent=id)
    box(s, f"{id}Beam", [0, 4.6, 0], [width + 0.5, 0.6, 0.5], list(colour), collide=False, parent=id, material=mat)


def route(s, id, points, y=0.5, name=None, prefix=None):
    """A loop of waypoints (x, z) for an AIRoute: the children of `id`, in driving order. The
    loop closes from the last point back to the first."""
    s.add(id, [], name=name)
    for i, (x, z) in enumerate(points):
        s.add(f"{prefix or id}{i:02d}", [], parent=id, position=[round(x, 2), y, round(z, 2)])
    return id


def arc(centre, radius, start_deg, end_deg, step=10):
    """Points (x, z) on a circle from one bearing to another (degrees, 0 = +z, 90 = +x)."""
    n = max(1, int(abs(end_deg - start_deg) / step))
    out = []
    for i in range(n + 1):
        a = math.radians(start_deg + (end_deg - start_deg) * i / n)
        out.append((centre[0] + radius * math.sin(a), centre[1] + radius * math.cos(a)))
    return out


# ---------------------------------------------------------------- the player's car

def player_car(s, driver, pos, yaw=0, extra=(), camera_kind="chase", course=None, driver_child=False, overrides=None):
    """The arcade car with its driver-input member, pickup sound and screenshot key. With a
    course (the id of a route), the autopilot of a demo run drives it round that route. A
    driver on a child object ("driver") can be switched off alone, at a time-up."""
    driving = {"type": f"Vehicles.Car.{driver}", "countText": ref("hudCount"), "winText": ref("hudWin")}
    comps = ([] if driver_child else [driving]) + [
             {"type": "AudioSource", "clip": "pickup", "spatial": False, "volume": 0.7},
             {"type": "TireTriggerSound"}]
    if camera_kind == "follow":
        comps.append({"type": "FollowTargetOnStart"})
    # Every level keeps the car in the world: a fall past the ground puts it back at the start.
    if not any(c.get("type") == "respawn" for c in extra):
        comps.append({"type": "respawn"})
    s.add("fallout", [{"type": "BoxCollider", "size": [4000, 10, 4000], "isTrigger": True}], tag="death",
          position=[0, -60, 0])
    if course:
        comps.append({"type": "Vehicles.Car.AIRoute", "circuit": ref(course)})
    s.prefab("car", "prefabs/arcade_car.json", position=[pos[0], pos[1], pos[2]], rotation=[0, yaw, 0],
             components=comps + list(extra), overrides=overrides)
    if driver_child:
        s.add("driver", [driving], parent="car")
    # The camera starts behind the car, so the first frame already looks down the course.
    back = (pos[0] - 7 * math.sin(math.radians(yaw)), pos[1] + 3, pos[2] - 7 * math.cos(math.radians(yaw)))
    back = tuple(round(v, 3) for v in back)
    if camera_kind == "chase":
        camera(s, position=back, rotation=(10, yaw, 0),
               extra=[{"type": "CarCamera", "target": ref("car"), "height": 2.8, "ignoreLayers": CHASE_IGNORE}])
    elif camera_kind == "orbit":
        # A spectator view: the pointer orbits the car, the wheel zooms. It orbits a point above the
        # roof, so its view line never starts inside the car's own colliders.
        s.add("orbitPivot", [], parent="car", position=[0, 2.0, 0])
        camera(s, position=back, rotation=(15, yaw, 0),
               extra=[{"type": "MouseOrbit", "target": ref("orbitPivot"), "distance": 9, "distanceMax": 20}])
    else:
        camera(s, position=back, rotation=(10, yaw, 0),
               extra=[{"type": "SmoothCameraFollow", "distance": 7, "height": 2.6}])


def camera_switch(s, pos, yaw=0):
    """Three views of the player's car, chosen with HUD buttons: the chase camera (on at start),
    the follow camera and a driver's view that the pointer turns left and right."""
    back = (pos[0] - 7 * math.sin(math.radians(yaw)), pos[1] + 3, pos[2] - 7 * math.cos(math.radians(yaw)))
    back = [round(v, 3) for v in back]
    s.add("followCam", [{"type": "Camera", "fieldOfView": 60, "near": 0.3, "far": 900, "clearFlags": "sky",
                         "enabled": False},
                        {"type": "SmoothCameraFollow", "distance": 7, "height": 2.6}],
          name="Follow Camera", position=back, rotation=[10, yaw, 0])
    s.add("driverCam", [{"type": "Camera", "fieldOfView": 70, "near": 0.1, "far": 900, "clearFlags": "sky",
                         "enabled": False},
                        {"type": "MouseLook", "axes": "MouseX", "sensitivityX": 4}],
          parent="car", name="Driver Camera", position=[0, 1.1, 0.9])
    s.add("cameraSwitch", [{"type": "CMM", "cams": [ref("camera"), ref("followCam"), ref("driverCam")]}])
    views = [("viewChase", "CHASE", "MultipurposeCameraRig"), ("viewFollow", "FOLLOW", "CameraB"),
             ("viewDriver", "DRIVER", "CameraF")]
    for i, (id, label, op) in enumerate(views):
        button(s, id, [370 + i * 130, 84, 120, 36], label, [call("cameraSwitch", "CMM", op)])
    s.hud_hidden += [v[0] for v in views]


def car_sensor(s, id, tag, size, centre):
    """A collider on the player's car with a tag of its own, for finish triggers that react to
    a tag other than the car's "Player"."""
    s.add(id, [{"type": "BoxCollider", "size": list(size), "center": list(centre)}], parent="car", tag=tag,
          layer=CAR_LAYER)


# ---------------------------------------------------------------- HUD and controls

def hud(s, count=True, health=None, timer=False):
    """The level's canvas: title card, count, win message, optional health bars and timer."""
    canvas(s)
    image(s, "hudTitlePanel", [20, 18, 330, 74], PANEL)
    image(s, "hudTitleAccent", [20, 18, 6, 74], ACCENT)
    text(s, "hudTitle", [38, 22, 310, 36], s.title.upper(), 26, INK, "middleLeft")
    text(s, "hudGoal", [38, 56, 310, 30], s.goal, 18, INK_SOFT, "middleLeft")
    s.hud_hidden += ["hudGoal"]
    goal = COUNT_GOALS.get(s.name) if count else None
    image(s, "hudCountPanel", [500, 18, 280, 56] if goal else [540, 18, 200, 56], PANEL,
          active=None if count else False)
    text(s, "hudCount", [500, 18, 186, 56] if goal else [540, 18, 200, 56], "Count; 0", 30,
         ACCENT if count else [0, 0, 0, 0], "middleRight" if goal else "middleCenter")
    if goal:
        # The goal beside the count, so the player knows how far there is to go.
        text(s, "hudCountGoal", [692, 18, 88, 56], f"of {goal}", 24, INK_SOFT, "middleLeft")
        s.hud_hidden += ["hudCountGoal"]
    text(s, "hudWin", [0, 250, 1280, 90], "", 56, ACCENT)
    if count:
        s.hud_hidden += ["hudCountPanel", "hudCount"]
    y = 18
    for i, (id, label, maxv) in enumerate(health or []):
        image(s, id + "Panel", [896, y, 300, 50], PANEL)
        text(s, id + "Label", [912, y + 2, 100, 46], label, 18, INK_SOFT, "middleLeft")
        s.add(id, [{"type": "Slider", "rect": [1010, y + 15, 176, 20], "minValue": 0, "maxValue": maxv,
                    "value": maxv, "interactable": False}], parent="canvas")
        y += 58
    if timer:
        image(s, "hudTimerPanel", [900, y, 300, 56], PANEL)
        text(s, "hudTimer", [900, y, 300, 56], "Time Left:99", 30, INK)
        s.hud_hidden += ["hudTimerPanel"]
    if "car" in s.ids:
        # The speedometer, bottom centre below the car, in the unit the player chose in Options.
        image(s, "hudSpeedPanel", [570, 672, 140, 40], PANEL)
        s.add("hudSpeed", [{"type": "Text", "rect": [570, 672, 140, 40], "text": "0 km/h", "fontSize": 24, "color": INK,
                            "alignment": "middleCenter"},
                           {"type": "SpeedReadout", "target": ref("car"), "label": ref("hudSpeed")}], parent="canvas")
    minimap(s)


MAP_GROUND = [0.16, 0.2, 0.17, 1]


def minimap(s, rect=(23, 110, 184, 184)):
    """The map under the title card: an overhead camera of its own follows the player's car; the
    rivals (the AI cars placed in the level), the coins and the finish show as markers."""
    s.add("mapCamera", [{"type": "Camera", "clearFlags": "color", "clearColor": MAP_GROUND, "depth": -1}],
          name="Map Camera", position=[0, 150, 0], rotation=[90, 0, 0])
    rivals = [ref(o["id"]) for o in s.objects if o.get("prefab") == "prefabs/ai_car.json"]
    widget = {"type": "Minimap", "rect": list(rect), "target": ref("car"), "mapCamera": ref("mapCamera"),
              "rivals": rivals}
    goal = next((id for id in ("finishLine", "goal") if id in s.ids), None)
    if goal:
        widget["finish"] = ref(goal)
    s.add("minimap", [widget], parent="canvas")


def touch_controls(s):
    pads = [("touchLeft", [24, 560, 130, 130], "Horizontal", -1, "<"),
            ("touchRight", [170, 560, 130, 130], "Horizontal", 1, ">"),
            ("touchBrake", [990, 580, 120, 110], "Vertical", -1, "BRAKE"),
            ("touchGas", [1126, 540, 130, 150], "Vertical", 1, "GAS")]
    # Shown only while the player's latest input was a touch (phones), not on a desktop.
    s.add("touchPads", [{"type": "TouchOnly"}], parent="canvas")
    for id, rect, axis, value, label in pads:
        s.add(id, [{"type": "TouchAxis", "rect": rect, "axis": axis, "value": value}], parent="touchPads")
        text(s, id + "Label", rect, label, 30 if len(label) == 1 else 22, [1, 1, 1, 0.85], parent=id)
    s.hud_hidden += ["touchPads"]


def pause(s):
    """P, gamepad start or the HUD button pause; the panel shows while paused."""
    s.add("pauseManager", [{"type": "SumPause"}])
    button(s, "pauseButton", [1214, 18, 48, 48], "II", [call("pauseManager", "SumPause", "TogglePause")])
    s.hud_hidden += ["pauseButton"]
    s.add("pauseMenu", [{"type": "PauseMenuExample"}], parent="canvas")
    s.add("PauseMenuPanel", [{"type": "EventSystem", "firstSelected": ref("resume")}], parent="pauseMenu")
    image(s, "pauseShade", [0, 0, 1280, 720], [0, 0, 0, 0.45], parent="PauseMenuPanel")
    image(s, "pausePanel", [440, 190, 400, 340], PANEL, parent="PauseMenuPanel")
    image(s, "pauseAccent", [440, 190, 400, 6], ACCENT, parent="PauseMenuPanel")
    text(s, "pauseTitle", [440, 205, 400, 70], "PAUSED", 48, INK, parent="PauseMenuPanel")
    button(s, "resume", [480, 290, 320, 56], "Resume", [call("pauseMenu", "PauseMenuExample", "ResumeGame")],
           parent="PauseMenuPanel")
    button(s, "restart", [480, 360, 320, 56], "Restart",
           [call("pauseMenu", "PauseMenuExample", "ResumeGame"), call("restart", "ChangeSTT", "ChangeToScene", s.name)],
           parent="PauseMenuPanel", extra=[{"type": "ChangeSTT"}])
    button(s, "quitLevel", [480, 430, 320, 56], "Level Select",
           [call("pauseMenu", "PauseMenuExample", "ResumeGame"),
            call("quitLevel", "ChangeSTT", "ChangeToScene", "levelMenuB")],
           parent="PauseMenuPanel", extra=[{"type": "ChangeSTT"}])


def paint(prefix, body, roof=None):
    """Overrides that colour a car model's body and roof (prefix: the model's path in the prefab)."""
    return {f"{prefix}bodyMesh/ArcadeCar/Body": {"MeshRenderer": {"color": body}},
            f"{prefix}bodyMesh/ArcadeCar/Roof": {"MeshRenderer": {"color": roof or body}}}


def rivals(s, grid, colours):
    """AI cars on a starting grid of (x, z) points, all facing +z, each in its own colour, driving
    the scene's "course" route. Their ids are ai1, ai2, ..."""
    for i, (x, z) in enumerate(grid):
        s.prefab(f"ai{i + 1}", "prefabs/ai_car.json", name=f"Rival{i + 1}", position=[x, 0.3, z], rotation=[0, 0, 0],
                 overrides=dict({"car": {"Vehicles.Car.AIRoute": {"circuit": ref("course")}}}, **paint("car/", colours[i])))
    return [f"ai{i + 1}" for i in range(len(grid))]


def finish_race(s, rival_ids, laps):
    """The race's lap and place on the HUD (finishing behind every rival loses), then the parts
    every level shares."""
    s.add("standing", [{"type": "Vehicles.Car.RaceStanding", "player": ref("car", "Vehicles.Car.AIRoute"),
                        "rivals": [ref(r, "Vehicles.Car.AIRoute") for r in rival_ids],
                        "text": ref("hudRace"), "laps": laps, "loseScene": "Race Lost"}])
    hud(s, count=False)
    image(s, "hudRacePanel", [540, 18, 200, 56], PANEL)
    text(s, "hudRace", [540, 18, 200, 56], f"Lap 1/{laps}   Pos {len(rival_ids) + 1}/{len(rival_ids) + 1}", 24,
         ACCENT)
    s.hud_hidden += ["hudRacePanel", "hudRace"]
    touch_controls(s)
    pause(s)
    level_keys(s)
    s.write()


def time_up_panel(s, menu="levelMenuB", label="Level Select"):
    """The panel a countdown shows at time-up (its Ball): try again, or back to the level's select."""
    s.add("timeUp", [{"type": "EventSystem", "firstSelected": ref("timeUpRetry")}], parent="canvas", active=False)
    image(s, "timeUpPanel", [390, 200, 500, 320], PANEL, parent="timeUp")
    image(s, "timeUpAccent", [390, 200, 500, 6], BAD, parent="timeUp")
    text(s, "timeUpTitle", [390, 215, 500, 80], "TIME UP", 60, BAD, parent="timeUp")
    button(s, "timeUpRetry", [450, 320, 380, 60], "Try Again",
           [call("timeUpRetry", "ChangeScene", "ChangeToScene", s.name)], parent="timeUp",
           extra=[{"type": "ChangeScene"}])
    button(s, "timeUpMenu", [450, 400, 380, 60], label,
           [call("timeUpMenu", "ChangeScene", "ChangeToScene", menu)], parent="timeUp", extra=[{"type": "ChangeScene"}])


def back_to(s, menu):
    """Points the level's ways out (Escape, the Menu key, the pause panel) at another select."""
    for o in s.objects:
        for c in o.get("components", []):
            for b in c.get("onClick", []):
                if b.get("arg") == "levelMenuB":
                    b["arg"] = menu
            if c.get("type") == "CSDPDPDP":
                c["NewLevel"] = menu


def finish_for(s, menu, label, timed=False):
    """The parts every level of another vehicle shares: pause, the level keys and exits pointing at
    that vehicle's select, and the time-up panel where there is a clock."""
    pause(s)
    level_keys(s)
    back_to(s, menu)
    if timed:
        time_up_panel(s, menu, label)
    s.write()


def skidmarks(s):
    """The scene's skid-mark manager: it gives every wheel collider in the scene its marks, and the
    simulated car's tyres lay theirs through it."""
    s.add("skidmarks", [{"type": "MeshFilter"},
                        {"type": "MeshRenderer", "color": [0.16, 0.15, 0.15, 1], "texture": "skidmark",
                         "vertexColorAlpha": True, "castShadows": False},
                        {"type": "Skidmarks"}], name="Skidmarks")


def level_keys(s):
    """Escape and the Menu key back to the level select, F9 screenshots, the level's record and
    the skid-mark manager: what every level has."""
    s.add("levelKeys", [{"type": "CSDPDPDP"}, {"type": "MenuAMABu"}, {"type": "TakeScreenshot"},
                        level_record(s.name)])
    skidmarks(s)


def finish(s, count=True, health=None):
    """The parts every level shares, added after its course."""
    hud(s, count=count, health=health)
    touch_controls(s)
    pause(s)
    level_keys(s)
    s.write()
