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
DARK = [0.12, 0.12, 0.14, 1]
RIDER_SUIT = "blue"        # the rider model's colour (assets/models/rider_blue_*.glb)

# The bike's body and parts are the models of scripts/models (motorbike_*.glb), laid out on the
# ground; the bike's origin is the top of the suspension, RIDE_HEIGHT above the ground at rest.
RIDE_HEIGHT = 0.4
REAR_Z, FRONT_Z = -0.7, 0.72
# The visible body (with the wheels, the rider and everything that leans with the bike) turns
# about the rear tyre's contact with the ground: a lean tips the bike about its tyres' line and a
# wheelie lifts the front while the rear wheel stays on the road. Positions on it below are given
# in the bike's own space and moved onto the body by on_body().
PIVOT = [0, -RIDE_HEIGHT, REAR_Z]
SADDLE = [0, 0.55, -0.24]    # the rider's seat
BAR = [0, 0.72, 0.42]        # handlebar centre (the model's, 1.12 m up)
GRIP_X = 0.31                # the grips on the handlebar, either side
PEG = [0.2, -0.07, -0.12]    # right footpeg


def on_body(p):
    return [round(p[i] - PIVOT[i], 3) for i in range(3)]

# The rider's parts: id, parent, local position, rest rotation, mass, collider, its joint, and
# the rider model's part drawn on it. Limbs hang along their own -y; the knees and elbows are
# bent in the rest pose, so the inverse kinematics bends them the same way.
RIDER_PARTS = [
    ("Torso", None, [0, 0.1, 0], [30, 0, 0], 16, ("box", [0.46, 0.5, 0.22], [0, 0.25, 0]), ("cone", [0, 1, 0], 25, 15),
     "torso"),
    ("Head", "Torso", [0, 0.62, 0], [-20, 0, 0], 5, ("sphere", 0.13, [0, 0.1, 0]), ("cone", [0, 1, 0], 35, 40), "head"),
    ("UpperArmL", "Torso", [-0.21, 0.46, 0], [-55, 0, 0], 4, ("capsule", 0.05, 0.3), ("cone", [0, -1, 0], 70, 30),
     "upper_arm"),
    ("LowerArmL", "UpperArmL", [0, -0.3, 0], [-40, 0, 0], 3, ("capsule", 0.045, 0.28), ("hinge", [1, 0, 0], -120, 10),
     "forearm"),
    ("HandL", "LowerArmL", [0, -0.28, 0], [0, 0, 0], None, None, None, "hand"),
    ("UpperArmR", "Torso", [0.21, 0.46, 0], [-55, 0, 0], 4, ("capsule", 0.05, 0.3), ("cone", [0, -1, 0], 70, 30),
     "upper_arm"),
    ("LowerArmR", "UpperArmR", [0, -0.3, 0], [-40, 0, 0], 3, ("capsule", 0.045, 0.28), ("hinge", [1, 0, 0], -120, 10),
     "forearm"),
    ("HandR", "LowerArmR", [0, -0.28, 0], [0, 0, 0], None, None, None, "hand"),
    ("ThighL", None, [-0.12, 0, 0.05], [-75, 0, 0], 9, ("capsule", 0.065, 0.42), ("cone", [0, -1, 0], 60, 20), "thigh"),
    ("ShinL", "ThighL", [0, -0.42, 0], [100, 0, 0], 6, ("capsule", 0.055, 0.42), ("hinge", [1, 0, 0], -10, 130), "shin"),
    ("FootL", "ShinL", [0, -0.42, 0], [0, 0, 0], None, None, None, "boot"),
    ("ThighR", None, [0.12, 0, 0.05], [-75, 0, 0], 9, ("capsule", 0.065, 0.42), ("cone", [0, -1, 0], 60, 20), "thigh"),
    ("ShinR", "ThighR", [0, -0.42, 0], [100, 0, 0], 6, ("capsule", 0.055, 0.42), ("hinge", [1, 0, 0], -10, 130), "shin"),
    ("FootR", "ShinR", [0, -0.42, 0], [0, 0, 0], None, None, None, "boot"),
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


def rider_model(part):
    return f"models/rider_{RIDER_SUIT}_{part}.glb"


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
          parent=parent, name="Rider", position=on_body(SADDLE), layer=2)
    s.add(rid + "Hips", [], parent=rid, model=rider_model("hips"))
    for name, par, pos, rot, mass, shape, jspec, look in RIDER_PARTS:
        pid = prefix + name
        comps = []
        if mass:
            comps = [{"type": "RigidBody", "mass": mass, "angularDrag": 0.5}, collider(shape),
                     joint(jspec, prefix + par if par else rid)]
        s.add(pid, comps, parent=prefix + par if par else rid, name=name, position=pos, rotation=rot, layer=2)
        s.add(pid + "Look", [], parent=pid, model=rider_model(look))


def wheel(s, side, z, carrier, model):
    """A wheel on its axle, which the suspension moves; the axle carries the forks or the swingarm."""
    axle, wheel = "axle" + side, "wheel" + side
    s.add(axle, [], parent="mainBody", name="Axle" + side, position=on_body([0, 0, z]))
    s.add(axle + "Carrier", [], parent=axle, model=f"models/motorbike_{carrier}.glb")
    s.add(wheel, [{"type": "SphereCollider", "radius": WHEEL_RADIUS, "friction": 0.9}], parent=axle, name="Wheel" + side)
    s.add(wheel + "Look", [], parent=wheel, model=f"models/motorbike_{model}.glb")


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


def bike(paint, police=False):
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
    s.add("eventPoint", [], parent="bike", name="EventPoint", position=[0, 0.45, 1.12])
    s.add("mainBody", [], parent="bike", name="MainBody", position=PIVOT)
    wheel(s, "Front", FRONT_Z, "forks", "wheel_front")
    wheel(s, "Back", REAR_Z, "swingarm", "wheel_rear")
    s.add("bodyLook", [], parent="mainBody", position=on_body([0, -RIDE_HEIGHT, 0]),
          model=f"models/motorbike_body_{paint}.glb")
    s.add("exhaust1", [{"type": "ParticleEmitter", "rate": 0, "lifetime": 0.3, "startSpeed": 4, "startSize": 0.5,
                        "startColor": [1, 0.55, 0.1, 1], "coneAngle": 12}],
          parent="mainBody", name="Exhaust1", position=on_body([0.14, 0.02, -0.84]), rotation=[0, 180, 0])
    s.add("exhaust2", [{"type": "ParticleEmitter", "rate": 0, "lifetime": 0.3, "startSpeed": 4, "startSize": 0.4,
                        "startColor": [0.3, 0.6, 1, 1], "coneAngle": 8}],
          parent="mainBody", name="Exhaust2", position=on_body([-0.14, 0.02, -0.84]), rotation=[0, 180, 0])
    # The model's tail lamp glows; the light over it brightens when braking.
    s.add("brakeLight", [{"type": "Light", "kind": "point", "color": [1, 0.05, 0.05, 1], "intensity": 0, "range": 3}],
          parent="mainBody", name="BrakeLight", position=on_body([0, 0.46, -0.72]))
    s.add("handlebar", [], parent="mainBody", name="Handlebar", position=on_body(BAR))
    s.add("bar", [], parent="handlebar", model="models/motorbike_handlebar.glb")
    s.add("gripL", [], parent="handlebar", name="GripL", position=[-GRIP_X, 0, 0])
    s.add("gripR", [], parent="handlebar", name="GripR", position=[GRIP_X, 0, 0])
    s.add("pegL", [], parent="mainBody", name="PegL", position=on_body([-PEG[0], PEG[1], PEG[2]]))
    s.add("pegR", [], parent="mainBody", name="PegR", position=on_body(PEG))
    s.add("viewCockpit", [], parent="mainBody", name="ViewCockpit", position=on_body([0, 1.8, -0.55]), rotation=[18, 0, 0])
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
    s.add("lightBar", mesh("box", DARK), parent="mainBody", position=on_body([0, 0.62, -0.74]), scale=[0.46, 0.05, 0.08])
    reds, blues = [], []
    for i, x in enumerate((-0.18, -0.06)):
        reds.append(s.add(f"lightRed{i}", [{"type": "Light", "kind": "point", "color": [1, 0.1, 0.1, 1],
                                            "intensity": 4, "range": 8}] + mesh("box", [1, 0.15, 0.15, 1]),
                          parent="mainBody", position=on_body([x, 0.67, -0.74]), scale=[0.1, 0.07, 0.1]))
    for i, x in enumerate((0.06, 0.18)):
        blues.append(s.add(f"lightBlue{i}", [{"type": "Light", "kind": "point", "color": [0.1, 0.3, 1, 1],
                                              "intensity": 4, "range": 8}] + mesh("box", [0.2, 0.4, 1, 1]),
                           parent="mainBody", position=on_body([x, 0.67, -0.74]), scale=[0.1, 0.07, 0.1]))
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
    for name, paint, police in (("bike", "red", False), ("police_bike", "white", True)):
        write_json(os.path.join(common.ASSETS, "prefabs", name + ".json"), {"objects": bike(paint, police).objects})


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
