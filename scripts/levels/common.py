"""Building blocks for Skidline's scene files: one place for the look (colours, fonts, HUD
layout) and for the pieces every menu or level repeats (camera, sun, canvas, pause panel,
touch controls, back keys). The level and menu modules call these and write assets/scenes."""
import json
import math
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

# The house style: deep blue glass panels, warm orange accent, white ink.
PANEL = [0.04, 0.06, 0.12, 0.78]
PANEL_LIGHT = [0.10, 0.14, 0.24, 0.85]
ACCENT = [1.0, 0.62, 0.12, 1]
INK = [1, 1, 1, 1]
INK_SOFT = [0.80, 0.85, 0.95, 1]
GOOD = [0.35, 0.9, 0.45, 1]
BAD = [1.0, 0.32, 0.28, 1]


class Scene:
    """Collects the objects of one scene file; ids are unique within it."""

    def __init__(self, name):
        self.name = name
        self.objects = []
        self.ids = set()

    def add(self, id, components=(), parent=None, **props):
        if id in self.ids:
            raise ValueError(f"{self.name}: duplicate id {id}")
        self.ids.add(id)
        o = {"id": id}
        if parent:
            o["parent"] = parent
        for k in ("name", "tag", "layer", "active", "position", "rotation", "scale", "model"):
            if k in props and props[k] is not None:
                o[k] = props[k]
        if components:
            o["components"] = list(components)
        self.objects.append(o)
        return id

    def prefab(self, id, path, parent=None, components=(), overrides=None, **props):
        if id in self.ids:
            raise ValueError(f"{self.name}: duplicate id {id}")
        self.ids.add(id)
        o = {"prefab": path, "id": id}
        if parent:
            o["parent"] = parent
        for k in ("name", "tag", "active", "position", "rotation", "scale"):
            if k in props and props[k] is not None:
                o[k] = props[k]
        if components:
            o["components"] = list(components)
        if overrides:
            o["overrides"] = overrides
        self.objects.append(o)
        return id

    def write(self, folder="scenes"):
        write_json(os.path.join(ASSETS, folder, self.name + ".json"), {"objects": self.objects})


def write_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(to_json(data) + "\n")


def to_json(value, depth=0):
    """JSON with one member or item per line, except lists of plain values (positions, colours,
    rectangles, height rows), which stay on one line as people write them."""
    inner = " " * (depth + 1)
    if isinstance(value, dict) and value:
        members = [inner + json.dumps(k) + ": " + to_json(v, depth + 1) for k, v in value.items()]
        return "{\n" + ",\n".join(members) + "\n" + " " * depth + "}"
    if isinstance(value, (list, tuple)) and value:
        if all(not isinstance(v, (dict, list, tuple)) for v in value):
            return "[" + ", ".join(json.dumps(v) for v in value) + "]"
        return "[\n" + ",\n".join(inner + to_json(v, depth + 1) for v in value) + "\n" + " " * depth + "]"
    return json.dumps(value)


def ref(id, component=None):
    r = {"ref": id}
    if component:
        r["component"] = component
    return r


def call(target, component, method, arg=None):
    b = {"target": target, "component": component, "method": method}
    if arg is not None:
        b["arg"] = arg
    return b


# ---------------------------------------------------------------- rendering pieces

def mesh(shape, color, texture=None, material=None):
    r = {"type": "MeshRenderer", "color": color}
    if texture:
        r["texture"] = texture
    if material:
        r["material"] = material
    return [{"type": "MeshFilter", "mesh": shape}, r]


def sun(s, rotation=(48, -35, 0), intensity=1.15):
    s.add("sun", [{"type": "Light", "kind": "directional", "color": [1, 0.95, 0.86, 1],
                   "intensity": intensity, "shadows": True}], rotation=list(rotation))


def camera(s, id="camera", position=(0, 3, -8), rotation=(12, 0, 0), extra=(), parent=None, fov=60, far=900):
    return s.add(id, [{"type": "Camera", "fieldOfView": fov, "near": 0.3, "far": far, "clearFlags": "sky"},
                      {"type": "AudioListener"}] + list(extra),
                 parent=parent, name="Main Camera", tag="MainCamera", position=list(position), rotation=list(rotation))


def box(s, id, position, size, color, texture=None, collide=True, rotation=None, parent=None, tag=None,
        shape="box", material=None):
    comps = mesh(shape, color, texture, material=material)
    if collide:
        if shape == "box":
            comps.append({"type": "BoxCollider"})
        else:
            comps.append({"type": "MeshCollider", "mesh": shape, "convex": True})
    return s.add(id, comps, parent=parent, tag=tag, position=list(position), rotation=rotation and list(rotation),
                 scale=list(size))


# ---------------------------------------------------------------- UI pieces

def canvas(s, id="canvas"):
    return s.add(id, [{"type": "Canvas", "referenceResolution": [1280, 720]}])


def event_system(s, first):
    s.add("EventSystem", [{"type": "EventSystem", "firstSelected": ref(first)}])


def text(s, id, rect, value, size=24, color=INK, align="middleCenter", parent="canvas", active=None, name=None):
    return s.add(id, [{"type": "Text", "rect": rect, "text": value, "fontSize": size, "color": color,
                       "alignment": align}], parent=parent, active=active, name=name)


def image(s, id, rect, color=PANEL, parent="canvas", sprite=None, active=None, name=None):
    c = {"type": "Image", "rect": rect, "color": color}
    if sprite:
        c["sprite"] = sprite
    return s.add(id, [c], parent=parent, active=active, name=name)


def button(s, id, rect, label, on_click=(), parent="canvas", extra=(), name=None, active=None):
    b = {"type": "Button", "rect": rect, "label": label, "onClick": list(on_click)}
    return s.add(id, [b] + list(extra), parent=parent, name=name, active=active)


def unpause(s):
    """A pause manager that only resets the pause: a menu reached from a paused level runs."""
    s.add("unpause", [{"type": "SumPause", "detectEscapeKey": False}])


def title_bar(s, title, subtitle=None):
    image(s, "titleBand", [0, 36, 1280, 104], PANEL)
    image(s, "titleAccent", [0, 140, 1280, 4], ACCENT)
    text(s, "title", [0, 40, 1280, 70], title, 54, INK)
    if subtitle:
        text(s, "subtitle", [0, 104, 1280, 30], subtitle, 20, INK_SOFT)


def footer_hint(s, value):
    image(s, "hintBand", [0, 676, 1280, 44], [0.02, 0.03, 0.07, 0.7])
    text(s, "hint", [0, 676, 1280, 44], value, 18, INK_SOFT)


# ---------------------------------------------------------------- scenery shared by menus

def showroom(s, with_car=True):
    """A plaza at dusk with a car on a turntable; the camera orbits it slowly."""
    sun(s, rotation=(40, -25, 0), intensity=1.35)
    box(s, "plaza", [0, -0.05, 0], [120, 0.1, 120], [0.42, 0.44, 0.48, 1], "concrete",
        material={"_TextureScale": 24})
    box(s, "turntable", [0, 0.05, 0], [9, 0.12, 9], [0.55, 0.57, 0.62, 1], "metal", shape="cylinder",
        collide=False, material={"_Glossiness": 0.7})
    box(s, "ring", [0, 0.04, 0], [9.6, 0.08, 9.6], ACCENT, shape="cylinder", collide=False,
        material={"_Emission": [0.9, 0.45, 0.05]})
    paints = ["brick", "blue", "sand", "green", "grey"]
    for i in range(12):
        a = i / 12 * 2 * math.pi
        r = 34 + (i % 3) * 6
        h = 10 + (i * 7 % 5) * 5
        s.add(f"tower{i}", [], position=[round(math.sin(a) * r, 3), 0, round(math.cos(a) * r, 3)],
              rotation=[0, round(-a * 57.3, 3), 0], scale=[8, h, 8], model=f"models/building_{paints[i % 5]}.glb")
    if with_car:
        s.add("carStand", [{"type": "Rotate", "speed": [0, 0.25, 0]}], position=[0, 0.1, 0])
        car_model(s, "showCar", parent="carStand", color=[0.9, 0.18, 0.12, 1])
    s.add("orbit", [{"type": "GRCamRotate"}], position=[0, 0, 0])
    camera(s, position=(0, 3.2, -9.5), rotation=(12, 0, 0), parent="orbit")


CAR_PAINTS = {(0.9, 0.18, 0.12, 1): "red", (0.25, 0.45, 0.8, 1): "blue", (0.9, 0.75, 0.3, 1): "yellow"}


def car_model(s, id, parent=None, color=(0.9, 0.2, 0.1, 1), position=(0, 0, 0), rotation=None, paint=None):
    """A display car (no physics) from the arcade car's model and tyres, 4.2 m long, for menus."""
    paint = paint or CAR_PAINTS.get(tuple(color), "red")
    s.add(id, [], parent=parent, position=list(position), rotation=rotation)
    s.add(id + "Body", [], parent=id, model=f"models/arcade_car_{paint}.glb")
    for i, (x, z) in enumerate([(-0.9, 1.35), (0.9, 1.35), (-0.9, -1.35), (0.9, -1.35)]):
        s.add(f"{id}Wheel{i}", [], parent=id, position=[x, 0.35, z], rotation=[0, 180 if x < 0 else 0, 0],
              model="models/tyre.glb")
