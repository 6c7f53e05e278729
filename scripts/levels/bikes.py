"""The motorbike prefabs (assets/prefabs/bike.json, police_bike.json) and the flat test ground
the bike tests ride on (tests/data/scenes/bike_flat.json). The bike is a BikeControl on one
body with visible wheels on moving forks, a handlebar, a brake light, two exhaust emitters, a
dust template, six sounds, surface entries and two mounted camera views; the rider is a figure
of rigid parts with a rag-doll body, collider and joint per part. Tuning notes: bike.md."""
import os

import common
from common import Scene, mesh, ref, write_json

BIKE_MASS = 260            # kg: the reset's lift and the airborne pull are tuned against this
STIFFNESS = 2.0            # tyre grip: first gear spins the rear tyre off the line, second gear on grip
WHEEL_RADIUS = 0.33        # m, as the model's wheels
WHEEL_WEIGHT = 20          # kg per wheel: heavier wheels soak up the drive (1000 kg wheels took 24 s to 150)
BIKE_POWER = 30            # torque base: enough to pull fifth past 150, little enough to grip from second
SHIFT_POWER = 45           # torque base while boosting: half as much again
BIKE_COLOUR = [0.85, 0.12, 0.1, 1]
POLICE_COLOUR = [0.95, 0.95, 0.97, 1]
DARK = [0.12, 0.12, 0.14, 1]
CHROME = [0.75, 0.76, 0.8, 1]
SUIT = [0.15, 0.2, 0.45, 1]
SKIN = [0.95, 0.78, 0.62, 1]
HELMET = [0.95, 0.8, 0.1, 1]

SADDLE = [0, 0.78, -0.18]   # the rider's seat on the visible body
GRIP = [0.3, 1.02, 0.5]     # right grip; the left is mirrored
PEG = [0.2, 0.32, -0.05]    # right footpeg

# The rider's parts: id, parent, local position, rest rotation, mass, collider, its joint.
# Limbs hang along their own -y; the knees and elbows are bent in the rest pose, so the
# inverse kinematics bends them the same way.
RIDER_PARTS = [
    ("Torso", None, [0, 0.1, 0], [30, 0, 0], 16, ("box", [0.46, 0.5, 0.22], [0, 0.25, 0]), ("cone", [0, 1, 0], 25, 15)),
    ("Head", "Torso", [0, 0.62, 0], [-20, 0, 0], 5, ("sphere", 0.13, [0, 0.1, 0]), ("cone", [0, 1, 0], 35, 40)),
    ("UpperArmL", "Torso", [-0.21, 0.46, 0], [-55, 0, 0], 4, ("capsule", 0.05, 0.3), ("cone", [0, -1, 0], 70, 30)),
    ("LowerArmL", "UpperArmL", [0, -0.3, 0], [-40, 0, 0], 3, ("capsule", 0.045, 0.28), ("hinge", [1, 0, 0], -120, 10)),
    ("HandL", "LowerArmL", [0, -0.28, 0], [0, 0, 0], None, None, None),
    ("UpperArmR", "Torso", [0.21, 0.46, 0], [-55, 0, 0], 4, ("capsule", 0.05, 0.3), ("cone", [0, -1, 0], 70, 30)),
    ("LowerArmR", "UpperArmR", [0, -0.3, 0], [-40, 0, 0], 3, ("capsule", 0.045, 0.28), ("hinge", [1, 0, 0], -120, 10)),
    ("HandR", "LowerArmR", [0, -0.28, 0], [0, 0, 0], None, None, None),
    ("ThighL", None, [-0.12, 0, 0.05], [-75, 0, 0], 9, ("capsule", 0.065, 0.42), ("cone", [0, -1, 0], 60, 20)),
    ("ShinL", "ThighL", [0, -0.42, 0], [100, 0, 0], 6, ("capsule", 0.055, 0.42), ("hinge", [1, 0, 0], -10, 130)),
    ("FootL", "ShinL", [0, -0.42, 0], [0, 0, 0], None, None, None),
    ("ThighR", None, [0.12, 0, 0.05], [-75, 0, 0], 9, ("capsule", 0.065, 0.42), ("cone", [0, -1, 0], 60, 20)),
    ("ShinR", "ThighR", [0, -0.42, 0], [100, 0, 0], 6, ("capsule", 0.055, 0.42), ("hinge", [1, 0, 0], -10, 130)),
    ("FootR", "ShinR", [0, -0.42, 0], [0, 0, 0], None, None, None),
]


def part_path(name):
    chain = []
    by_id = {p[0]: p for p in RIDER_PARTS}
    while name:
        chain.append(name)
        name = by_id[name][1]
    return "/".join(reversed(chain))


def pose(changes=None):
    """Keys for every part of the rider at time 0: the rest pose with `changes` (part -> rotation,
    or (rotation, position)) applied. The pelvis is left to BikeAnimation, which holds it in the saddle."""
    changes = changes or {}
    keys = []
    for name, parent, pos, rot, *_ in RIDER_PARTS:
        change = changes.get(name)
        if isinstance(change, tuple):
            r, p = change
        else:
            r, p = (change or rot), pos
        keys.append({"path": part_path(name), "time": 0, "rotation": r, "position": p})
    return keys


def rider_animator():
    lean = lambda roll: {"Torso": [30, 0, roll], "Head": [-20, 0, -roll * 0.5]}
    stand = {"Torso": [12, 0, 0], "ThighL": [-40, 0, -10], "ShinL": [40, 0, 0]}
    air = {"Torso": [45, 0, 0], "Head": [-35, 0, 0]}
    state = lambda name, extra: dict({"name": name, "length": 1, "loop": True}, **extra)
    cond = lambda p, mode, t=0: {"parameter": p, "mode": mode, "threshold": t}
    return {
        "type": "Animator",
        "parameters": {"speed": 0.0, "right": 0.0, "grounded": True},
        "bones": {"leftHand": part_path("HandL"), "rightHand": part_path("HandR"),
                  "leftFoot": part_path("FootL"), "rightFoot": part_path("FootR")},
        "states": [
            state("Stand", {"keys": pose(stand), "transitions": [
                {"to": "Ride", "duration": 0.3, "conditions": [cond("speed", "greater", 5)]},
                {"to": "Air", "duration": 0.2, "conditions": [cond("grounded", "ifNot")]}]}),
            state("Ride", {"blendParameter": "right", "motions": [
                {"threshold": -1, "keys": pose(lean(18))},
                {"threshold": 0, "keys": pose(lean(0))},
                {"threshold": 1, "keys": pose(lean(-18))}], "transitions": [
                {"to": "Air", "duration": 0.2, "conditions": [cond("grounded", "ifNot")]},
                {"to": "Stand", "duration": 0.3, "conditions": [cond("speed", "less", 4)]}]}),
            state("Air", {"keys": pose(air), "transitions": [
                {"to": "Ride", "duration": 0.2, "conditions": [cond("grounded", "if")]}]}),
        ],
    }


def collider(shape):
    kind = shape[0]
    if kind == "box":
        return {"type": "BoxCollider", "size": shape[1], "center": shape[2], "friction": 0.8}
    if kind == "sphere":
        return {"type": "SphereCollider", "radius": shape[1], "center": shape[2], "friction": 0.8}
    return {"type": "CapsuleCollider", "radius": shape[1], "height": shape[2], "center": [0, -shape[2] / 2, 0],
            "direction": 1}


def joint(joint_def, connected):
    if joint_def[0] == "cone":
        return {"type": "ConeTwistJoint", "connectedBody": ref(connected), "axis": joint_def[1], "swingLimit": joint_def[2],
                "twistLimit": joint_def[3]}
    return {"type": "HingeJoint", "connectedBody": ref(connected), "axis": joint_def[1], "useLimits": True,
            "minAngle": joint_def[2], "maxAngle": joint_def[3]}


def limb_mesh(shape, colour):
    if shape[0] == "box":
        return {"mesh": "box", "scale": shape[1], "position": shape[2], "colour": colour}
    if shape[0] == "sphere":
        return {"mesh": "sphere", "scale": [shape[1] * 2] * 3, "position": shape[2], "colour": HELMET}
    r, h = shape[1], shape[2]
    return {"mesh": "capsule", "scale": [r * 2, h / 2, r * 2], "position": [0, -h / 2, 0], "colour": colour}


def rider(s, parent, bike, prefix=""):
    """The rider on `parent` (the visible body): pelvis root with the animator and BikeAnimation."""
    rid = prefix + "rider"
    s.add(rid, [{"type": "RigidBody", "mass": 12, "angularDrag": 0.5},
                {"type": "BoxCollider", "size": [0.36, 0.18, 0.24], "center": [0, 0.02, 0], "friction": 0.8},
                rider_animator(),
                {"type": "BikeAnimation", "ikActive": True, "RestTime": 5, "myBike": ref(bike), "player": ref(rid),
                 "eventPoint": ref("eventPoint"), "crashSound": ref("soundThrow"),
                 "IKPoints": {"rightHand": ref("gripR"), "leftHand": ref("gripL"), "rightFoot": ref("pegR"),
                              "leftFoot": ref("pegL")}}],
          parent=parent, name="Rider", position=SADDLE, layer=2)
    s.add(rid + "Seat", mesh("box", SUIT), parent=rid, scale=[0.36, 0.18, 0.24], position=[0, 0.02, 0])
    for name, par, pos, rot, mass, shape, jspec in RIDER_PARTS:
        pid = prefix + name
        comps = []
        if mass:
            comps = [{"type": "RigidBody", "mass": mass, "angularDrag": 0.5}, collider(shape),
                     joint(jspec, prefix + par if par else rid)]
        s.add(pid, comps, parent=prefix + par if par else rid, name=name, position=pos, rotation=rot, layer=2)
        if shape:
            m = limb_mesh(shape, SKIN if name.startswith("LowerArm") else SUIT)
            s.add(pid + "Mesh", mesh(m["mesh"], m["colour"]), parent=pid, scale=m["scale"], position=m["position"])


def wheel(s, side, z):
    axle, wheel = "axle" + side, "wheel" + side
    s.add(axle, [], parent="bike", name="Axle" + side, position=[0, 0, z])
    s.add(axle + "Fork", mesh("box", CHROME), parent=axle, position=[0, 0.3, 0], scale=[0.26, 0.6, 0.05])
    s.add(wheel, [{"type": "SphereCollider", "radius": WHEEL_RADIUS, "friction": 0.9}], parent=axle, name="Wheel" + side)
    s.add(wheel + "Tyre", mesh("cylinder", DARK), parent=wheel, rotation=[0, 0, 90], scale=[0.6, 0.06, 0.6])
    s.add(wheel + "Hub", mesh("cylinder", CHROME), parent=wheel, rotation=[0, 0, 90], scale=[0.3, 0.07, 0.3])
    s.add(wheel + "Spoke", mesh("box", CHROME), parent=wheel, scale=[0.02, 0.5, 0.05])


def sound(s, id, clip, loop, play, volume=1.0):
    s.add(id, [{"type": "AudioSource", "clip": clip, "loop": loop, "playOnStart": play, "volume": volume,
                "minDistance": 4}], parent="bike")


def surfaces():
    return [
        {"tag": "street", "grounded": False, "brakeSound": "skid", "groundSound": "rumble",
         "brakeColor": [0.55, 0.55, 0.55, 0.8]},
        {"tag": "grass", "grounded": True, "brakeSound": "skid", "groundSound": "rumble",
         "brakeColor": [0.35, 0.5, 0.2, 0.8]},
        {"tag": "sand", "grounded": True, "brakeSound": "skid", "groundSound": "rumble",
         "brakeColor": [0.8, 0.7, 0.45, 0.8]},
    ]


def bike(colour, police=False):
    s = Scene("bike")
    s.add("bike", [
        {"type": "RigidBody", "mass": BIKE_MASS, "angularDrag": 0.05},
        {"type": "BoxCollider", "size": [0.2, 0.5, 1.5], "center": [0, 0.38, 0], "friction": 0.5},
        {"type": "BikeControl", "controlMode": "simple", "activeControl": True,
         "bikeWheels": {"wheels": {"wheelFront": ref("wheelFront"), "wheelBack": ref("wheelBack"),
                                   "AxleFront": ref("axleFront"), "AxleBack": ref("axleBack")},
                        "setting": {"Radius": WHEEL_RADIUS, "Weight": WHEEL_WEIGHT, "Distance": 0.2}},
         "bikeLights": {"brakeLights": [ref("brakeLight")]},
         "bikeSounds": {"IdleEngine": ref("soundIdle"), "LowEngine": ref("soundLow"), "HighEngine": ref("soundHigh"),
                        "lowCrash": ref("soundCrash"), "nitro": ref("soundNitro"), "switchGear": ref("soundGear")},
         "bikeParticles": {"brakeParticlePrefab": ref("dust"), "shiftParticle1": ref("exhaust1"),
                           "shiftParticle2": ref("exhaust2")},
         "bikeSetting": {"hitGround": surfaces(), "bikerMan": ref("rider"),
                         "cameraSwitchView": [ref("viewCockpit"), ref("viewSide")],
                         "MainBody": ref("mainBody"), "bikeSteer": ref("handlebar"), "shiftCentre": [0, -0.6, -0.2], "stiffness": STIFFNESS,
                         "bikePower": BIKE_POWER, "shiftPower": SHIFT_POWER}},
    ], name="PoliceBike" if police else "Bike", tag="Player", position=[0, 0.36, 0])
    wheel(s, "Front", 0.72)
    wheel(s, "Back", -0.7)
    s.add("eventPoint", [], parent="bike", name="EventPoint", position=[0, 0.45, 1.12])
    s.add("mainBody", [], parent="bike", name="MainBody")
    s.add("frame", mesh("box", colour), parent="mainBody", position=[0, 0.55, 0], scale=[0.2, 0.28, 1.1])
    s.add("tank", mesh("box", colour), parent="mainBody", position=[0, 0.82, 0.22], scale=[0.32, 0.22, 0.5])
    s.add("seat", mesh("box", DARK), parent="mainBody", position=[0, 0.72, -0.3], scale=[0.28, 0.1, 0.55])
    s.add("engine", mesh("box", CHROME), parent="mainBody", position=[0, 0.38, 0.05], scale=[0.26, 0.3, 0.45])
    s.add("tail", mesh("box", colour), parent="mainBody", position=[0, 0.78, -0.72], scale=[0.22, 0.12, 0.35])
    s.add("pipe", mesh("cylinder", CHROME), parent="mainBody", position=[0.16, 0.32, -0.55], rotation=[80, 0, 0],
          scale=[0.08, 0.35, 0.08])
    s.add("exhaust1", [{"type": "ParticleEmitter", "rate": 0, "lifetime": 0.25, "startSpeed": 4, "startSize": 0.35,
                        "startColor": [1, 0.55, 0.1, 1], "coneAngle": 12}],
          parent="mainBody", name="Exhaust1", position=[0.16, 0.3, -0.92], rotation=[0, 180, 0])
    s.add("exhaust2", [{"type": "ParticleEmitter", "rate": 0, "lifetime": 0.25, "startSpeed": 4, "startSize": 0.28,
                        "startColor": [0.3, 0.6, 1, 1], "coneAngle": 8}],
          parent="mainBody", name="Exhaust2", position=[-0.16, 0.3, -0.92], rotation=[0, 180, 0])
    s.add("brakeLight", [{"type": "Light", "kind": "point", "color": [1, 0.05, 0.05, 1], "intensity": 0, "range": 3}]
          + mesh("box", [0.6, 0.02, 0.02, 1]), parent="mainBody", name="BrakeLight", position=[0, 0.8, -0.9],
          scale=[0.14, 0.06, 0.03])
    s.add("headlight", mesh("sphere", [1, 1, 0.85, 1]), parent="mainBody", position=[0, 0.95, 0.72],
          scale=[0.16, 0.16, 0.08])
    s.add("handlebar", [], parent="mainBody", name="Handlebar", position=[0, 0.98, 0.55], rotation=[-20, 0, 0])
    s.add("bar", mesh("box", DARK), parent="handlebar", scale=[0.64, 0.035, 0.035], position=[0, 0.04, -0.05])
    s.add("gripL", [], parent="handlebar", name="GripL", position=[-GRIP[0], 0.04, -0.05], rotation=[20, 0, 0])
    s.add("gripR", [], parent="handlebar", name="GripR", position=[GRIP[0], 0.04, -0.05], rotation=[20, 0, 0])
    s.add("pegL", [], parent="mainBody", name="PegL", position=[-PEG[0], PEG[1], PEG[2]])
    s.add("pegR", [], parent="mainBody", name="PegR", position=PEG)
    s.add("viewCockpit", [], parent="mainBody", name="ViewCockpit", position=[0, 1.55, -0.25], rotation=[12, 0, 0])
    s.add("viewSide", [], parent="bike", name="ViewSide", position=[2.6, 1.1, 0.8], rotation=[10, -105, 0])
    rider(s, "mainBody", "bike")
    sound(s, "soundIdle", "rumble", True, True, 1)
    sound(s, "soundLow", "engine_low", True, True, 0.5)
    sound(s, "soundHigh", "engine_high", True, True, 0)
    sound(s, "soundCrash", "crash", False, False)
    sound(s, "soundThrow", "crash", False, False)
    sound(s, "soundNitro", "nitro", True, False, 0)
    sound(s, "soundGear", "click", False, False)
    s.add("dust", [{"type": "ParticleEmitter", "rate": 30, "lifetime": 0.8, "startSpeed": 1.5, "startSize": 0.45,
                    "coneAngle": 40, "gravity": -0.5}],
          parent="bike", name="DustTemplate", active=False, rotation=[-60, 180, 0])
    if police:
        police_bar(s)
    return s


def police_bar(s):
    s.add("lightBar", mesh("box", DARK), parent="mainBody", position=[0, 1.05, -0.72], scale=[0.46, 0.05, 0.08])
    reds, blues = [], []
    for i, x in enumerate((-0.18, -0.06)):
        reds.append(s.add(f"lightRed{i}", [{"type": "Light", "kind": "point", "color": [1, 0.1, 0.1, 1],
                                            "intensity": 4, "range": 8}] + mesh("box", [1, 0.15, 0.15, 1]),
                          parent="mainBody", position=[x, 1.1, -0.72], scale=[0.1, 0.07, 0.1]))
    for i, x in enumerate((0.06, 0.18)):
        blues.append(s.add(f"lightBlue{i}", [{"type": "Light", "kind": "point", "color": [0.1, 0.3, 1, 1],
                                              "intensity": 4, "range": 8}] + mesh("box", [0.2, 0.4, 1, 1]),
                           parent="mainBody", position=[x, 1.1, -0.72], scale=[0.1, 0.07, 0.1]))
    s.add("siren", [{"type": "AudioSource", "loop": True, "volume": 0.8, "minDistance": 6}], parent="bike",
          name="Siren")
    s.objects[0]["components"].append({"type": "PoliceLights", "activeLight": True, "time": 20,
                                       "policeAudioSource": ref("siren"), "policeAudioClips": ["siren_a", "siren_b"],
                                       "RedLights": [ref(r) for r in reds], "BlueLights": [ref(b) for b in blues]})


LINE_OF_SIGHT = 0xFFFFFFFF & ~(1 << 2)  # walls pull the chase camera in; the rider's layer does not
WALL = [200, 150]  # x, z: across a lane of its own, clear of the start and the patches


def flat_ground(name="bike_flat", start=(0, 0)):
    """A wide street square with a wall to crash into and patches of grass and sand, the bike
    camera and its display: the scene the ridden tests and the benchmark use. `start` is where
    the bike stands (x, z), facing +z."""
    s = Scene(name)
    common.sun(s)
    s.add("ground", mesh("box", [0.32, 0.33, 0.36, 1], texture="asphalt")
          + [{"type": "BoxCollider", "friction": 0.9}], tag="street", position=[0, -0.5, 0], scale=[4000, 1, 4000])
    s.add("grass", mesh("box", [0.3, 0.6, 0.25, 1], texture="grass") + [{"type": "BoxCollider"}], tag="grass",
          position=[-60, -0.49, 0], scale=[40, 1, 40])
    s.add("sand", mesh("box", [0.85, 0.75, 0.5, 1]) + [{"type": "BoxCollider"}], tag="sand",
          position=[60, -0.49, 0], scale=[40, 1, 40])
    s.add("wall", mesh("box", [0.7, 0.7, 0.75, 1], texture="brick") + [{"type": "BoxCollider"}],
          position=[WALL[0], 1.5, WALL[1]], scale=[30, 3, 1])
    s.prefab("bike", "prefabs/bike.json", position=[start[0], 0.36, start[1]], components=[
        {"type": "AudioSource", "clip": "pickup", "spatial": False}])
    s.objects[-1]["overrides"] = {"bike": {"BikeControl": {"countText": ref("hudCount"), "winText": ref("hudWin")}}}
    common.camera(s, position=[start[0], 2.7, start[1] - 5], rotation=[20, 0, 0], extra=[
        {"type": "BikeCamera", "target": ref("bike"), "lineOfSightMask": LINE_OF_SIGHT, "BikeUI": {
            "tachometerNeedle": ref("hudNeedle"), "barShiftGUI": ref("hudBoost"), "speedText": ref("hudSpeed"),
            "GearText": ref("hudGear")}}])
    common.canvas(s)
    common.text(s, "hudCount", [540, 18, 200, 56], "Count; 0", 30, common.ACCENT)
    common.text(s, "hudWin", [0, 250, 1280, 90], "", 56, common.ACCENT)
    common.image(s, "hudDial", [1040, 470, 220, 220], common.PANEL)
    common.image(s, "hudNeedle", [1146, 500, 8, 84], common.ACCENT)
    s.objects[-1]["components"][0]["pivot"] = [0.5, 1]  # turns about its foot, the dial's centre
    common.text(s, "hudSpeed", [1070, 600, 160, 50], "0", 40, common.INK)
    common.text(s, "hudGear", [1120, 560, 60, 40], "N", 32, common.INK)
    common.image(s, "hudBoostBack", [40, 660, 300, 24], common.PANEL)
    common.image(s, "hudBoost", [40, 660, 300, 24], [0.3, 0.7, 1, 1])
    return s


def police_dusk():
    """The police bike at rest on the street at dusk, its light bar flashing, seen from the front."""
    s = Scene("bike_police_dusk")
    common.sun(s, rotation=(4, 120, 0), intensity=0.2)
    s.add("ground", mesh("box", [0.32, 0.33, 0.36, 1], texture="asphalt")
          + [{"type": "BoxCollider", "friction": 0.9}], tag="street", position=[0, -0.5, 0], scale=[400, 1, 400])
    s.prefab("bike", "prefabs/police_bike.json", position=[0, 0.36, 0])
    common.camera(s, position=[2.2, 1.5, 3.6], rotation=[12, -150, 0])
    cam = s.objects[-1]["components"][0]
    cam["clearFlags"] = "color"
    cam["clearColor"] = [0.1, 0.08, 0.16, 1]
    return s


def write_prefabs():
    for name, colour, police in (("bike", BIKE_COLOUR, False), ("police_bike", POLICE_COLOUR, True)):
        write_json(os.path.join(common.ASSETS, "prefabs", name + ".json"), {"objects": bike(colour, police).objects})


def write_all():
    write_prefabs()
    scenes = os.path.join(common.ROOT, "tests", "data", "scenes")
    write_json(os.path.join(scenes, "bike_flat.json"), {"objects": flat_ground().objects})
    # The same ground with the bike in the wall's lane, 150 m short of it: for looking at crashes.
    write_json(os.path.join(scenes, "bike_wall.json"),
               {"objects": flat_ground("bike_wall", (WALL[0], WALL[1] - 150)).objects})
    write_json(os.path.join(scenes, "bike_police_dusk.json"), {"objects": police_dusk().objects})


if __name__ == "__main__":
    write_all()
