"""The motorbike levels: ten pickups on streets, grass and sand with jumps for wheelies, a police
bike at dusk, three bikes to switch between, and three time trials. Each course is walled, the
bike camera follows with its mounted views, and the HUD carries the dial, gear, boost and the
touch pedals bound to the bike camera's operations."""
import math
from catalogue import BIKE_LEVELS, BIKE_MENU
from common import ACCENT, INK_SOFT, PANEL, box, button, call, camera, canvas, image, ref, sun, text
from kit import BUILDING_COLOURS, GRASS, SAND, Level, building, coin, finish_for, ramp, route, tree
from bikes import LINE_OF_SIGHT
from tour import along, clock, finish_line, lane, rounded

SURFACES = {  # the ground's tag (the bike's surface kinds), colour and texture
    "street": ([0.4, 0.41, 0.44, 1], "asphalt"),
    "grass": (GRASS, "grass"),
    "sand": (SAND, "sand"),
}
PICKUP_GOAL = 10


class BikeLevel(Level):
    def __init__(self, name):
        _, scene, title, goal = next(e for e in BIKE_LEVELS if e[1] == name)
        super().__init__(scene, title, goal)


def surface(s, id, tag, centre, size):
    colour, texture = SURFACES[tag]
    box(s, id, [centre[0], -0.5, centre[1]], [size[0], 1, size[1]], colour, texture, tag=tag,
        material={"_TextureScale": max(size) / 8})


def bike(s, id, pos, yaw, prefab="prefabs/bike.json", active=True, course=None):
    """A bike with its pickup goal on the HUD, a fall-out reset and, with a course, the route a
    headless autopilot rides."""
    comps = [{"type": "AudioSource", "clip": "pickup", "spatial": False}, {"type": "respawn"}]
    if course:
        comps.append({"type": "Vehicles.Car.AIRoute", "circuit": ref(course)})
    s.prefab(id, prefab, position=[pos[0], pos[1], pos[2]], rotation=[0, yaw, 0], components=comps,
             overrides={"bike": {"BikeControl": {"countText": ref("hudCount"), "winText": ref("hudWin"),
                                                 "activeControl": active}}})


def bike_camera(s, target, pos, yaw):
    back = (pos[0] - 5 * math.sin(math.radians(yaw)), pos[1] + 2.4, pos[2] - 5 * math.cos(math.radians(yaw)))
    camera(s, position=tuple(round(v, 3) for v in back), rotation=(20, yaw, 0), extra=[
        {"type": "BikeCamera", "target": ref(target), "lineOfSightMask": LINE_OF_SIGHT,
         "BikeUI": {"tachometerNeedle": ref("hudNeedle"), "barShiftGUI": ref("hudBoost"), "speedText": ref("hudSpeed"),
                    "GearText": ref("hudGear")}}])


def bike_hud(s, count=True, timer=False):
    canvas(s)
    image(s, "hudTitlePanel", [20, 18, 330, 74], PANEL)
    image(s, "hudTitleAccent", [20, 18, 6, 74], ACCENT)
    text(s, "hudTitle", [38, 22, 310, 36], s.title.upper(), 26, [1, 1, 1, 1], "middleLeft")
    text(s, "hudGoal", [38, 56, 310, 30], s.goal, 18, INK_SOFT, "middleLeft")
    image(s, "hudCountPanel", [500, 18, 280, 56], PANEL, active=None if count else False)
    text(s, "hudCount", [500, 18, 186, 56], "Count; 0", 30, ACCENT if count else [0, 0, 0, 0], "middleRight")
    if count:
        text(s, "hudCountGoal", [692, 18, 88, 56], f"of {PICKUP_GOAL}", 24, INK_SOFT, "middleLeft")
    text(s, "hudWin", [0, 250, 1280, 90], "", 56, ACCENT)
    if timer:
        image(s, "hudTimerPanel", [900, 18, 300, 56], PANEL)
        text(s, "hudTimer", [900, 18, 300, 56], "Time Left:99", 30, [1, 1, 1, 1])
    # The dial: revolution needle, speed and gear; the boost bar under the left pedals.
    image(s, "hudDial", [1040, 300, 220, 220], PANEL)
    image(s, "hudNeedle", [1146, 330, 8, 84], ACCENT, name="hudNeedle")
    s.objects[-1]["components"][0]["pivot"] = [0.5, 1]
    text(s, "hudSpeed", [1070, 430, 160, 50], "0", 40, [1, 1, 1, 1])
    text(s, "hudGear", [1120, 390, 60, 40], "N", 32, [1, 1, 1, 1])
    image(s, "hudBoostBack", [340, 670, 300, 24], PANEL)
    image(s, "hudBoost", [340, 670, 300, 24], [0.3, 0.7, 1, 1])
    # The camera's extra views and the bike reset, as HUD buttons as well as keys (C, G).
    button(s, "viewButton", [20, 100, 110, 40], "VIEW", [call("camera", "BikeCamera", "CameraSwitch")])
    button(s, "resetBike", [140, 100, 110, 40], "RESET", [call("camera", "BikeCamera", "RestBike")])


def touch_pedals(s):
    """Pedals held with a finger, each bound to one of the bike camera's input operations, with 0
    on release; shown only while the player plays by touch."""
    s.add("touchPads", [{"type": "TouchOnly"}, {"type": "BikeTouchMode"}], parent="canvas")
    pads = [("padLeft", [24, 560, 130, 130], "BikeSteer", -1.0, 0.0, "<"),
            ("padRight", [170, 560, 130, 130], "BikeSteer", 1.0, 0.0, ">"),
            ("padBrake", [990, 580, 120, 110], "BikeAccelBack", -1.0, 0.0, "BRAKE"),
            ("padGas", [1126, 540, 130, 150], "BikeAccelForward", 1.0, 0.0, "GAS"),
            ("padBoost", [990, 440, 120, 110], "BikeShift", True, False, "BOOST")]
    for id, rect, op, down, up, label in pads:
        s.add(id, [{"type": "TouchHold", "rect": rect, "onPress": [call("camera", "BikeCamera", op, down)],
                    "onRelease": [call("camera", "BikeCamera", op, up)]}], parent="touchPads")
        text(s, id + "Label", rect, label, 30 if len(label) == 1 else 22, [1, 1, 1, 0.85], parent=id)


def pickups_on(s, pts, count, offset=0):
    """Coins down the middle of the course, evenly spread."""
    total = sum(math.dist(a, b) for a, b in zip(pts, pts[1:] + pts[:1]))
    for i, ((x, z), _) in enumerate(along(pts + [pts[0]], total / (count + 1))[1:count + 1]):
        coin(s, f"coin{i + offset}", [round(x, 2), 1.0, round(z, 2)])


def bike_course(s, corners, radius, width, tag, wall=(0.92, 0.92, 0.95, 1)):
    """A walled loop whose track looks like the ground it rides on (the ground's tag decides the dust)."""
    pts = rounded(corners, radius, closed=True)
    colour, texture = SURFACES[tag]
    lane(s, "course", pts, width, list(wall), closed=True, wall_height=1.0, texture=texture, colour=colour,
         markings=tag == "street")
    route(s, "route", pts, name="Route")
    return pts


def start_of(pts):
    (ax, az), (bx, bz) = pts[0], pts[1]
    return (ax, 0.4, az), round(math.degrees(math.atan2(bx - ax, bz - az)), 2)


def dressing(s, pts, kind, closed=True, seed=0):
    """Houses, trees or dunes beside the course, alternating sides."""
    for i, ((x, z), heading) in enumerate(along(pts + [pts[0]] if closed else pts, 30)):
        hx, hz = math.cos(math.radians(heading)), -math.sin(math.radians(heading))
        side = 1 if (i + seed) % 2 else -1
        d = 16 + (i * 7 % 11)
        px, pz = round(x + side * d * hx, 2), round(z + side * d * hz, 2)
        if kind == "city":
            building(s, f"house{i}", px + side * 6 * hx, pz + side * 6 * hz, 12, 12, 8 + (i * 5) % 16,
                     BUILDING_COLOURS[i % 8])
        elif kind == "trees":
            tree(s, f"tree{i}", px, pz, 6 + i % 4)
        else:
            box(s, f"dune{i}", [px, -1.5, pz], [18, 6, 14], [0.86, 0.72, 0.5, 1], "sand", shape="sphere", collide=False)


def finish_bike(s, timer=None, count=True, finish=None):
    bike_hud(s, count=count, timer=bool(timer))
    touch_pedals(s)
    if timer:
        clock(s, timer, has_finish=bool(finish), has_driver=False,
              off=(["finishLine"] if finish else []) + ["pauseButton", "hudGoal", "touchPads"])
    finish_for(s, BIKE_MENU, "Bike Levels", timed=bool(timer))


def pickup_level(name, ground_tag, corners, radius, width, kind, sun_rot=(45, -30, 0), jumps=(), patches=(),
                 timer="CountDown1", prefab="prefabs/bike.json", dusk=False):
    s = BikeLevel(name)
    sun(s, rotation=sun_rot, intensity=0.45 if dusk else 1.15)
    surface(s, "ground", ground_tag, (0, 0), (900, 900))
    for i, (tag, centre, size) in enumerate(patches):
        box(s, f"patch{i}", [centre[0], 0.005, centre[1]], [size[0], 0.01, size[1]], SURFACES[tag][0], SURFACES[tag][1],
            tag=tag, collide=False)
    pts = bike_course(s, corners, radius, width, ground_tag)
    dressing(s, pts, kind)
    for k, (d, height) in enumerate(jumps):
        (x, z), heading = along(pts + [pts[0]], d)[1]
        ramp(s, f"jump{k}", (round(x, 2), 0, round(z, 2)), round(heading, 2), size=(width - 2, height, 5 + 6 * height),
             colour=[0.95, 0.55, 0.15, 1])
    pickups_on(s, pts, PICKUP_GOAL + 2)
    pos, yaw = start_of(pts)
    bike(s, "bike", pos, yaw, prefab=prefab, course="route")
    bike_camera(s, "bike", pos, yaw)
    s.add("fallout", [{"type": "BoxCollider", "size": [4000, 10, 4000], "isTrigger": True}], tag="death",
          position=[0, -60, 0])
    if dusk:
        for o in s.objects:
            if o["id"] == "camera":
                for c in o["components"]:
                    if c["type"] == "Camera":
                        c["clearFlags"] = "color"
                        c["clearColor"] = [0.22, 0.14, 0.2, 1]
    return s, pts


def time_trial(name, ground_tag, corners, radius, width, kind, timer, sun_rot=(40, 60, 0)):
    s = BikeLevel(name)
    sun(s, rotation=sun_rot)
    # The ground reaches well past the course on every side.
    xs, zs = [x for x, _ in corners], [z for _, z in corners]
    surface(s, "ground", ground_tag, ((min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2),
            (max(xs) - min(xs) + 600, max(zs) - min(zs) + 600))
    # An open course: the finish stands at the far end, walls close both ends.
    pts = [(round(x, 2), round(z, 2)) for x, z in rounded(corners, radius)]
    colour, texture = SURFACES[ground_tag]
    lane(s, "course", pts, width, [0.92, 0.92, 0.95, 1], wall_height=1.0, texture=texture, colour=colour,
         markings=ground_tag == "street")
    route(s, "route", pts + [(pts[-1][0] + 1, pts[-1][1] + 1)], name="Route")
    dressing(s, pts, kind, closed=False)
    (ex, ez), (px, pz) = pts[-1], pts[-2]
    heading = round(math.degrees(math.atan2(ex - px, ez - pz)), 2)
    finish_line(s, (round(ex - 10 * math.sin(math.radians(heading)), 2), round(ez - 10 * math.cos(math.radians(heading)), 2)),
                heading, width, "LLBWin2")
    pos, yaw = start_of(pts)
    bike(s, "bike", (pos[0] + 4 * math.sin(math.radians(yaw)), pos[1], pos[2] + 4 * math.cos(math.radians(yaw))), yaw,
         course="route")
    bike_camera(s, "bike", pos, yaw)
    s.add("fallout", [{"type": "BoxCollider", "size": [4000, 10, 4000], "isTrigger": True}], tag="death",
          position=[0, -60, 0])
    finish_bike(s, timer=timer, count=False, finish=True)


def three_bikes(name):
    s, pts = pickup_level(name, "grass", [(0, -120), (0, 120), (-140, 120), (-140, -120)], 40, 12, "trees",
                          patches=[("sand", (-140, 0), (30, 120))])
    # Two more bikes wait beside the start; the HUD buttons hand the controls and the camera over.
    (x, y, z), yaw = start_of(pts)
    for i, dx in enumerate((4, -4)):
        bike(s, f"bike{i + 2}", (x + dx, y, z - 6), yaw, active=False)
    s.add("bikeSwitch", [{"type": "BikeSwitch", "Bikes": [ref("bike"), ref("bike2"), ref("bike3")],
                          "MyCamera": ref("camera")}])
    finish_bike(s, timer="CountDown1")
    for i in range(3):
        button(s, f"pickBike{i + 1}", [370 + i * 130, 84, 120, 36], f"BIKE {i + 1}",
               [call("bikeSwitch", "BikeSwitch", "CurrentBikeActive", i)])
    s.write()


def all_bike_levels():
    s, _ = pickup_level("14Bike", "street", [(0, -150), (0, 150), (-120, 150), (-120, -150)], 35, 12, "city")
    finish_bike(s, timer="CountDown1")
    s, _ = pickup_level("15Bike", "grass", [(0, -100), (40, 100), (-80, 180), (-160, 40), (-110, -130)], 40, 12,
                        "trees", jumps=[(90, 0.5), (380, 0.5)])
    finish_bike(s, timer="CountDown1")
    s, _ = pickup_level("17Bike", "sand", [(0, -160), (0, 160), (-160, 160), (-160, -160)], 45, 14, "dunes",
                        sun_rot=(60, 20, 0))
    finish_bike(s, timer="CountDown1")
    # The police bike at dusk: its light bar flashes (E or the HUD button switches it).
    s, _ = pickup_level("20Bike", "street", [(0, -140), (0, 140), (-160, 140), (-160, -140)], 40, 12, "city",
                        prefab="prefabs/police_bike.json", dusk=True, sun_rot=(8, -70, 0))
    finish_bike(s, timer="CountDown1")
    button(s, "sirenButton", [260, 100, 110, 40], "LIGHTS", [call("camera", "BikeCamera", "PoliceLightSwitch")])
    s.write()
    three_bikes("21Bike")
    s, _ = pickup_level("22Bike", "street", [(0, -150), (0, 150), (-140, 150), (-140, -150)], 35, 12, "city",
                        patches=[("grass", (-100, 0), (40, 160))])
    finish_bike(s, timer="CountDown1")
    s, _ = pickup_level("23Bike", "grass", [(0, -180), (60, 0), (0, 180), (-150, 120), (-150, -120)], 50, 12, "trees",
                        patches=[("sand", (30, 0), (60, 120))])
    finish_bike(s, timer="CountDown1")
    s, _ = pickup_level("24Bike", "sand", [(0, -200), (0, 200), (-100, 260), (-200, 120), (-200, -200)], 50, 14,
                        "dunes")
    finish_bike(s, timer="CountDown1")
    time_trial("22BikeTT", "street", [(0, 0), (0, 200), (120, 200), (120, 400)], 40, 12, "city", "CountDown1")
    time_trial("23BikeTT", "grass", [(0, 0), (0, 150), (-150, 250), (-150, 450), (0, 550)], 50, 12, "trees",
               "CountDown19")
    time_trial("24BikeTT", "sand", [(0, 0), (80, 200), (0, 400), (80, 600)], 60, 14, "dunes", "CountDown10")
