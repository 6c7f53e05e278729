#!/usr/bin/env python3
"""Writes Skidline's models to assets/models/*.glb: the arcade car in several paints, tyres with
rims, the simulated coupe, the motorbike and its rider's parts, the police light bar and the
props. Run: python3 scripts/models/make_models.py (the output is committed)."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from gltf import Mesh, Material, Node, box, lathe, disc, sphere, loft, png, write_glb  # noqa: E402

OUT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "assets", "models"))

RUBBER = Material("rubber", [0.06, 0.06, 0.065, 1], 0.0, 0.85)
RIM = Material("rim", [0.78, 0.79, 0.82, 1], 1.0, 0.3)
GLASS = Material("glass", [0.10, 0.13, 0.17, 1], 0.0, 0.06)
TRIM = Material("trim", [0.13, 0.13, 0.14, 1], 0.0, 0.55)
CHROME = Material("chrome", [0.85, 0.86, 0.88, 1], 1.0, 0.15)
HEADLAMP = Material("headlamp", [1, 0.97, 0.88, 1], 0.0, 0.2, emissive=[1.0, 0.95, 0.8])
TAILLAMP = Material("taillamp", [0.75, 0.05, 0.04, 1], 0.0, 0.3, emissive=[0.35, 0.01, 0.01])

PAINTS = {"red": [0.86, 0.12, 0.09, 1], "blue": [0.12, 0.32, 0.82, 1], "yellow": [0.95, 0.72, 0.1, 1],
          "green": [0.12, 0.62, 0.32, 1], "white": [0.92, 0.92, 0.94, 1], "purple": [0.55, 0.2, 0.75, 1]}
COUPE_PAINTS = {"silver": [0.72, 0.74, 0.78, 1], "black": [0.06, 0.06, 0.07, 1], "orange": [0.95, 0.42, 0.08, 1]}
BIKE_PAINTS = {"red": [0.85, 0.1, 0.08, 1], "blue": [0.1, 0.3, 0.85, 1], "green": [0.2, 0.75, 0.2, 1],
               "white": [0.92, 0.92, 0.94, 1]}


def paint(name, colour):
    return Material("paint_" + name, colour, 0.35, 0.32)


def lerp(a, b, t):
    return a + (b - a) * t


def profile(table, z):
    """Linear interpolation in a table of (z, value) sorted by z."""
    if z <= table[0][0]:
        return table[0][1]
    for (z0, v0), (z1, v1) in zip(table, table[1:]):
        if z <= z1:
            return lerp(v0, v1, (z - z0) / (z1 - z0))
    return table[-1][1]


def rounded_section(z, width_bottom, width_top, y0, y1, points=32, power=4.0):
    """A rounded-rectangle cross-section at z between heights y0 and y1, narrower at the top."""
    out = []
    for k in range(points):
        a = 2 * math.pi * k / points
        c, s = math.cos(a), math.sin(a)
        sx = math.copysign(abs(c) ** (2 / power), c)
        sy = math.copysign(abs(s) ** (2 / power), s)
        y = (y0 + y1) / 2 + sy * (y1 - y0) / 2
        t = (y - y0) / max(y1 - y0, 1e-6)
        out.append((sx * lerp(width_bottom, width_top, t) / 2, y, z))
    return out


def arch(m, centre, radius, tube, side, segments=14, sides=6):
    """Half a torus over a wheel on one side of the body (side: -1 left, +1 right)."""
    rows = []
    for i in range(segments + 1):
        a = math.pi * i / segments
        ring_c = (centre[0], centre[1] + radius * math.sin(a), centre[2] + radius * math.cos(a))
        radial = (0, math.sin(a), math.cos(a))
        row = []
        for s in range(sides + 1):
            b = 2 * math.pi * s / sides
            d = (math.cos(b) * side, radial[1] * math.sin(b), radial[2] * math.sin(b))
            p = (ring_c[0] + d[0] * tube, ring_c[1] + d[1] * tube, ring_c[2] + d[2] * tube)
            row.append(m.vert(p, d, (i / segments, s / sides)))
        rows.append(row)
    for i in range(segments):
        for s in range(sides):
            m.quad(rows[i][s], rows[i][s + 1], rows[i + 1][s + 1], rows[i + 1][s])


# ---------------------------------------------------------------- cars

ARCADE = {
    "length": 4.2, "width": 1.84, "bottom": 0.28,
    "top": [(-2.1, 0.66), (-2.0, 0.82), (-1.7, 0.9), (0.6, 0.9), (1.0, 0.86), (1.85, 0.78), (2.1, 0.6)],
    "width_at": [(-2.1, 0.82), (-1.9, 0.97), (1.8, 1.0), (2.1, 0.84)],
    "cabin": [(-1.55, 0.02), (-1.05, 0.4), (-0.05, 0.42), (0.6, 0.02)],
    "cabin_base": 0.88, "cabin_width": (1.6, 1.28),
    "wheels": [(-0.8, 1.35), (0.8, 1.35), (-0.8, -1.35), (0.8, -1.35)], "wheel_y": 0.15, "wheel_r": 0.35,
}
COUPE = {
    "length": 4.4, "width": 1.9, "bottom": 0.22,
    "top": [(-2.2, 0.6), (-2.1, 0.76), (-1.8, 0.84), (0.5, 0.8), (1.2, 0.74), (2.0, 0.64), (2.2, 0.5)],
    "width_at": [(-2.2, 0.84), (-2.0, 0.98), (1.9, 1.0), (2.2, 0.8)],
    "cabin": [(-1.9, 0.02), (-1.0, 0.32), (-0.2, 0.36), (0.65, 0.02)],
    "cabin_base": 0.8, "cabin_width": (1.62, 1.2),
    "wheels": [(-0.82, 1.4), (0.82, 1.4), (-0.82, -1.38), (0.82, -1.38)], "wheel_y": 0.0, "wheel_r": 0.34,
}


def car_shell(shape, sections=44):
    body = Mesh()
    half = shape["length"] / 2
    zs = [-half + shape["length"] * i / (sections - 1) for i in range(sections)]
    rings = []
    for z in zs:
        w = shape["width"] * profile(shape["width_at"], z)
        top = profile(shape["top"], z)
        rings.append(rounded_section(z, w, w * 0.94, shape["bottom"], top, 36, 5.0))
    loft(body, rings)
    return body


def car_cabin(shape, sections=20):
    glass = Mesh()
    z0, z1 = shape["cabin"][0][0], shape["cabin"][-1][0]
    base = shape["cabin_base"]
    rings = []
    for i in range(sections):
        z = lerp(z0, z1, i / (sections - 1))
        h = profile(shape["cabin"], z)
        wb, wt = shape["cabin_width"]
        rings.append(rounded_section(z, wb, lerp(wb, wt, min(1, h / 0.3)), base - 0.04, base + h, 28, 3.0))
    loft(glass, rings)
    return glass


def car_parts(shape, colour_name, colour, lamp_emission=True):
    pnt = paint(colour_name, colour)
    half = shape["length"] / 2
    roof = Mesh()
    cab = shape["cabin"]
    roof_z0, roof_z1 = cab[1][0] + 0.08, cab[2][0] - 0.05
    roof_y = shape["cabin_base"] + min(cab[1][1], cab[2][1])
    rings = [rounded_section(lerp(roof_z0, roof_z1, t), shape["cabin_width"][1] + 0.02, shape["cabin_width"][1] - 0.1,
                             roof_y - 0.02, roof_y + 0.05, 24, 6.0) for t in (0, 0.5, 1)]
    loft(roof, rings)
    trim = Mesh()
    wide = shape["width"] / 2
    for x, z in shape["wheels"]:
        side = 1 if x > 0 else -1
        arch(trim, (side * (wide - 0.02), shape["wheel_y"] + 0.02, z), shape["wheel_r"] + 0.08, 0.06, side)
    # Bumpers, grille and sills.
    box(trim, (0, shape["bottom"] + 0.12, half - 0.02), (shape["width"] * 0.86, 0.2, 0.16))
    box(trim, (0, shape["bottom"] + 0.12, -half + 0.02), (shape["width"] * 0.86, 0.2, 0.16))
    box(trim, (0, shape["bottom"] + 0.33, half + 0.005), (shape["width"] * 0.4, 0.12, 0.04))
    for side in (-1, 1):
        box(trim, (side * (wide - 0.04), shape["bottom"] + 0.04, 0), (0.08, 0.08, shape["length"] * 0.42))
        box(trim, (side * (shape["cabin_width"][0] / 2 + 0.08), shape["cabin_base"] + 0.1, cab[-1][0] - 0.15),
            (0.14, 0.09, 0.16))
    heads = Mesh()
    tails = Mesh()
    for side in (-1, 1):
        sphere(heads, (side * wide * 0.68, profile(shape["top"], half - 0.12) - 0.12, half - 0.1), (0.2, 0.07, 0.12), 6, 12)
        box(tails, (side * wide * 0.7, profile(shape["top"], -half + 0.1) - 0.1, -half + 0.03), (0.36, 0.1, 0.06))
    nodes = [Node("Body", car_shell(shape), pnt), Node("Roof", roof, pnt), Node("Glass", car_cabin(shape), GLASS),
             Node("Trim", trim, TRIM), Node("HeadLamps", heads, HEADLAMP), Node("TailLamps", tails, TAILLAMP)]
    return nodes


def tyre_mesh(radius, width, rim_radius=None):
    """A tyre round the x axis with a spoked rim; returns (rubber, rim) meshes."""
    rubber = Mesh()
    w = width / 2
    r = radius
    rr = rim_radius or radius * 0.62
    prof = [(rr, -w * 0.9), (r * 0.9, -w), (r * 0.98, -w * 0.85), (r, -w * 0.5), (r, w * 0.5), (r * 0.98, w * 0.85),
            (r * 0.9, w), (rr, w * 0.9)]
    lathe(rubber, prof, 28, axis="x", u_repeat=8)
    rim = Mesh()
    lathe(rim, [(rr, w * 0.85), (rr * 0.92, w * 0.7), (rr * 0.9, -w * 0.6)], 24, axis="x")
    disc(rim, (w * 0.55, 0, 0), rr * 0.22, 12, (1, 0, 0))
    for k in range(5):
        a = 2 * math.pi * k / 5
        c, s = math.cos(a), math.sin(a)
        # A spoke as a thin box laid along the radius.
        for t in (0.35, 0.6, 0.85):
            box(rim, (w * 0.5, c * rr * t, s * rr * t), (0.04, 0.07, 0.07))
    disc(rim, (-w * 0.6, 0, 0), rr * 0.9, 16, (-1, 0, 0))
    return rubber, rim


def wheel_nodes(name, radius, width, position):
    rubber, rim = tyre_mesh(radius, width)
    return Node(name, rubber, RUBBER, position=position, children=[Node(name + "Rim", rim, RIM)])


def arcade_car(colour_name, colour):
    return [Node("ArcadeCar", children=car_parts(ARCADE, colour_name, colour))]


def coupe(colour_name, colour):
    """The coupe's body (its wheels are coupe_wheel, which the car turns and steers itself)."""
    parts = car_parts(COUPE, colour_name, colour)
    spoiler = Mesh()
    box(spoiler, (0, 0.98, -2.0), (1.5, 0.04, 0.3))
    for side in (-1, 1):
        box(spoiler, (side * 0.6, 0.88, -2.0), (0.05, 0.2, 0.12))
    parts.append(Node("Spoiler", spoiler, TRIM))
    return [Node("Coupe", children=parts)]


def coupe_wheel():
    """One of the coupe's wheels, rim facing +x (the car turns the left ones round)."""
    return [wheel_nodes("Wheel", COUPE["wheel_r"], 0.26, (0, 0, 0))]


def tyre():
    rubber, rim = tyre_mesh(0.35, 0.28)
    return [Node("Tyre", rubber, RUBBER, children=[Node("Rim", rim, RIM)])]


# ---------------------------------------------------------------- motorbike and rider

def tube(m, a, b, radius, sides=8):
    """A cylinder between two points."""
    d = (b[0] - a[0], b[1] - a[1], b[2] - a[2])
    length = math.sqrt(sum(c * c for c in d))
    axis = tuple(c / length for c in d)
    up = (0, 1, 0) if abs(axis[1]) < 0.9 else (1, 0, 0)
    u = (up[1] * axis[2] - up[2] * axis[1], up[2] * axis[0] - up[0] * axis[2], up[0] * axis[1] - up[1] * axis[0])
    ul = math.sqrt(sum(c * c for c in u))
    u = tuple(c / ul for c in u)
    v = (axis[1] * u[2] - axis[2] * u[1], axis[2] * u[0] - axis[0] * u[2], axis[0] * u[1] - axis[1] * u[0])
    rings = []
    for p in (a, b):
        ring = []
        for k in range(sides):
            t = 2 * math.pi * k / sides
            ring.append(tuple(p[i] + radius * (math.cos(t) * u[i] + math.sin(t) * v[i]) for i in range(3)))
        rings.append(ring)
    loft(m, rings)


# The motorbike's layout, metres above the ground (y) and along the bike (z): the wheel centres
# and where the parts that move on their own meet the frame.
BIKE_WHEEL_RADIUS = 0.33
BIKE_FRONT_Z, BIKE_REAR_Z = 0.72, -0.7
BIKE_HEAD = (0, 0.98, 0.5)     # steering head, where the forks meet the frame
BIKE_BAR = (0, 1.12, 0.42)     # handlebar centre
BIKE_PIVOT = (0, 0.38, -0.18)  # swingarm pivot


def motorbike_parts(colour_name, colour):
    """The motorbike as the parts that move apart in the game, each about its own origin: the body
    (frame, engine, tank, fairing, seat, lamps, exhausts) with the ground at y = 0; the forks and the
    swingarm about their wheel's centre; the handlebar about its centre; the two wheels."""
    pnt = paint("bike_" + colour_name, colour)
    seat_mat = Material("seat", [0.08, 0.08, 0.09, 1], 0.0, 0.7)
    head, spine, tail = BIKE_HEAD, (0, 0.8, -0.1), (0, 0.86, -0.62)
    frame = Mesh()
    for a, b in [(head, spine), (spine, tail), (head, (0, 0.42, 0.25)), ((0, 0.42, 0.25), BIKE_PIVOT), (spine, BIKE_PIVOT)]:
        tube(frame, a, b, 0.035)
    engine = Mesh()
    box(engine, (0, 0.42, -0.02), (0.3, 0.3, 0.42))
    for side in (-1, 1):
        tube(engine, (side * 0.12, 0.3, -0.1), (side * 0.14, 0.42, -0.8), 0.045)
    tank = Mesh()
    sphere(tank, (0, 0.9, 0.12), (0.19, 0.13, 0.32), 8, 16)
    fairing = Mesh()
    sphere(fairing, (0, 0.98, 0.56), (0.2, 0.2, 0.14), 8, 14)
    seat = Mesh()
    sphere(seat, (0, 0.9, -0.35), (0.15, 0.06, 0.3), 6, 14)
    lamp = Mesh()
    disc(lamp, (0, 0.98, 0.705), 0.075, 14, (0, 0, 1))
    tail_lamp = Mesh()
    box(tail_lamp, (0, 0.86, -0.68), (0.12, 0.05, 0.03))
    body = [Node("Frame", frame, pnt), Node("Engine", engine, TRIM), Node("Tank", tank, pnt), Node("Fairing", fairing, pnt),
            Node("Seat", seat, seat_mat), Node("HeadLamp", lamp, HEADLAMP), Node("TailLamp", tail_lamp, TAILLAMP)]
    r = BIKE_WHEEL_RADIUS
    forks = Mesh()
    for side in (-1, 1):
        tube(forks, (side * 0.08, 0, 0), (side * 0.08, head[1] - r, head[2] - BIKE_FRONT_Z), 0.025)
    swingarm = Mesh()
    for side in (-1, 1):
        tube(swingarm, (side * 0.1, 0, 0), (side * 0.1, BIKE_PIVOT[1] - r, BIKE_PIVOT[2] - BIKE_REAR_Z), 0.03)
    bar = Mesh()
    tube(bar, (-0.34, 0, 0), (0.34, 0, 0), 0.016)
    tube(bar, (0, head[1] - BIKE_BAR[1], head[2] - BIKE_BAR[2]), (0, 0, 0), 0.02)
    grips = Mesh()
    for side in (-1, 1):
        tube(grips, (side * 0.26, 0, 0), (side * 0.36, 0, 0), 0.024)
    return {
        "body": body,
        "forks": [Node("Forks", forks, CHROME)],
        "swingarm": [Node("Swingarm", swingarm, CHROME)],
        "handlebar": [Node("Handlebar", bar, CHROME, children=[Node("Grips", grips, seat_mat)])],
        "wheel_front": [wheel_nodes("WheelFront", r, 0.12, (0, 0, 0))],
        "wheel_rear": [wheel_nodes("WheelRear", r, 0.16, (0, 0, 0))],
    }


def motorbike(parts):
    """The whole motorbike standing on the ground, its parts where the body holds them."""
    r = BIKE_WHEEL_RADIUS
    at = {"forks": (0, r, BIKE_FRONT_Z), "swingarm": (0, r, BIKE_REAR_Z), "handlebar": BIKE_BAR,
          "wheel_front": (0, r, BIKE_FRONT_Z), "wheel_rear": (0, r, BIKE_REAR_Z)}
    placed = [Node(name.title().replace("_", ""), position=at[name], children=parts[name]) for name in at]
    return [Node("Motorbike", children=parts["body"] + placed)]


# The rider's parts, each hanging from its joint along -y (limbs) or standing on it (hips, torso,
# head), as the rider's rag-doll parts do: one file per part, put on the part's own object.
def rider_parts(colour_name, colour):
    suit = Material("suit_" + colour_name, colour, 0.0, 0.6)
    dark = Material("suit_dark", [0.1, 0.1, 0.12, 1], 0.0, 0.7)
    helmet_mat = Material("helmet_" + colour_name, colour, 0.2, 0.2)
    visor = Material("visor", [0.05, 0.06, 0.08, 1], 0.4, 0.05)

    def limb(name, length, radius, mat):
        m = Mesh()
        sphere(m, (0, -length / 2, 0), (radius, length / 2 + radius * 0.5, radius), 6, 10)
        return [Node(name, m, mat)]

    torso = Mesh()
    sphere(torso, (0, 0.27, 0), (0.19, 0.3, 0.13), 8, 12)
    helmet = Mesh()
    sphere(helmet, (0, 0.13, 0), (0.14, 0.15, 0.16), 8, 14)
    visor_m = Mesh()
    sphere(visor_m, (0, 0.13, 0.08), (0.11, 0.06, 0.1), 6, 10)
    hips = Mesh()
    sphere(hips, (0, 0, 0), (0.17, 0.1, 0.12), 6, 10)
    boot = Mesh()
    sphere(boot, (0, -0.03, 0.05), (0.055, 0.05, 0.12), 6, 10)
    return {
        "hips": [Node("Hips", hips, dark)],
        "torso": [Node("Torso", torso, suit)],
        "head": [Node("Head", helmet, helmet_mat, children=[Node("Visor", visor_m, visor)])],
        "upper_arm": limb("UpperArm", 0.3, 0.055, suit),
        "forearm": limb("Forearm", 0.28, 0.048, suit),
        "hand": limb("Hand", 0.08, 0.04, dark),
        "thigh": limb("Thigh", 0.42, 0.075, dark),
        "shin": limb("Shin", 0.42, 0.06, dark),
        "boot": [Node("Boot", boot, dark)],
    }


def rider(parts):
    """The whole rider seated, each part at its joint."""
    def part(name, position, children=()):
        node = parts[name][0]
        return Node(node.name, node.mesh, node.material, position=position, children=node.children + list(children))
    arms, legs = [], []
    for s in (-1, 1):
        arms.append(part("upper_arm", (s * 0.22, 0.5, 0), [part("forearm", (0, -0.3, 0), [part("hand", (0, -0.28, 0))])]))
        legs.append(part("thigh", (s * 0.1, 0, 0), [part("shin", (0, -0.42, 0), [part("boot", (0, -0.42, 0))])]))
    torso = part("torso", (0, 0.05, 0), [part("head", (0, 0.6, 0))] + arms)
    return [Node("Rider", children=[part("hips", (0, 0.95, -0.3), [torso] + legs)])]


def light_bar():
    base = Mesh()
    box(base, (0, 0.04, 0), (1.1, 0.08, 0.26))
    red, blue = Mesh(), Mesh()
    box(red, (-0.3, 0.12, 0), (0.44, 0.1, 0.2))
    box(blue, (0.3, 0.12, 0), (0.44, 0.1, 0.2))
    return [Node("LightBar", base, TRIM, children=[
        Node("LampRed", red, Material("lamp_red", [1, 0.1, 0.08, 1], 0.0, 0.2, emissive=[1.0, 0.05, 0.03])),
        Node("LampBlue", blue, Material("lamp_blue", [0.1, 0.3, 1, 1], 0.0, 0.2, emissive=[0.05, 0.2, 1.0]))])]


# ---------------------------------------------------------------- props

def facade_textures():
    """A building face: rows of windows in a light frame; some windows lit at dusk."""
    def base(x, y):
        wx, wy = x % 16, y % 16
        if 3 <= wx <= 12 and 4 <= wy <= 12:
            return (70, 88, 110, 255) if (x // 16 + y // 16) % 3 else (95, 118, 140, 255)
        return (236, 230, 220, 255) if wy not in (14, 15) else (200, 196, 188, 255)

    def glow(x, y):
        wx, wy = x % 16, y % 16
        lit = ((x // 16) * 7 + (y // 16) * 3) % 5 == 0
        return (255, 210, 140, 255) if lit and 3 <= wx <= 12 and 4 <= wy <= 12 else (0, 0, 0, 255)

    return png(64, 64, base), png(64, 64, glow)


def crate_textures():
    def base(x, y):
        plank = (y // 8) % 2
        edge = x < 3 or x > 60 or y < 3 or y > 60
        v = 150 + plank * 20 - (x * 7 + y * 13) % 17
        return (v - 30, v - 60, v - 100, 255) if edge else (v, v - 35, v - 80, 255)

    def normal(x, y):
        groove = y % 8 == 0
        return (128, 90, 230, 255) if groove else (128, 128, 255, 255)

    return png(64, 64, base), png(64, 64, normal)


def tree():
    trunk = Mesh()
    lathe(trunk, [(0.2, 0), (0.16, 1.2), (0.12, 2.4)], 10)
    crown = Mesh()
    for i, (r, y, h) in enumerate([(1.6, 1.8, 1.9), (1.25, 2.9, 1.6), (0.85, 3.8, 1.4)]):
        lathe(crown, [(0.01, y - 0.3), (r, y), (0.02, y + h)], 12)
    return [Node("Tree", trunk, Material("bark", [0.42, 0.28, 0.17, 1], 0.0, 0.9),
                 children=[Node("Crown", crown, Material("leaves", [0.2, 0.5, 0.22, 1], 0.0, 0.8))])]


def round_tree():
    trunk = Mesh()
    lathe(trunk, [(0.18, 0), (0.14, 1.6), (0.1, 2.2)], 10)
    crown = Mesh()
    sphere(crown, (0, 2.9, 0), (1.3, 1.2, 1.3), 8, 14)
    sphere(crown, (0.5, 2.4, 0.3), (0.8, 0.7, 0.8), 6, 10)
    return [Node("Tree", trunk, Material("bark", [0.42, 0.28, 0.17, 1], 0.0, 0.9),
                 children=[Node("Crown", crown, Material("leaves_round", [0.3, 0.56, 0.2, 1], 0.0, 0.8))])]


# One facade tile: four by four windows of 3 m (a storey) each.
FACADE_TILE_METRES = 12


def building(colour_name, colour):
    """A unit block (1 m cube, base at the origin) with a window facade; the scene scales it to the
    block's size and the facade tiles in metres, so windows stay a storey high on any block."""
    base_tex, glow_tex = facade_textures()
    walls = Mesh()
    box(walls, (0, 0.5, 0), (1, 1, 1))
    roof = Mesh()
    box(roof, (0, 1.01, 0), (1.04, 0.02, 1.04))
    wall = Material("facade_" + colour_name, colour, 0.0, 0.75, texture=base_tex, emissive=[1, 1, 1],
                    emissive_texture=glow_tex, tile_metres=FACADE_TILE_METRES)
    return [Node("Building", walls, wall, children=[Node("Roof", roof, Material("roof", [0.25, 0.26, 0.3, 1], 0.0, 0.8))])]


def barrier():
    """A concrete road barrier 4 m long with red and white ends."""
    m = Mesh()
    rings = []
    for z in (-2, 2):
        pts = [(-0.3, 0, z), (-0.3, 0.1, z), (-0.1, 0.3, z), (-0.08, 0.8, z), (0.08, 0.8, z), (0.1, 0.3, z), (0.3, 0.1, z),
               (0.3, 0, z)]
        rings.append(pts)
    loft(m, rings)
    stripe = Mesh()
    for z in (-1.2, 0, 1.2):
        box(stripe, (0, 0.62, z), (0.2, 0.14, 0.5))
    return [Node("Barrier", m, Material("concrete", [0.78, 0.78, 0.76, 1], 0.0, 0.9),
                 children=[Node("Stripes", stripe, Material("barrier_red", [0.85, 0.12, 0.1, 1], 0.0, 0.6))])]


def cone():
    m = Mesh()
    lathe(m, [(0.17, 0.03), (0.14, 0.25), (0.02, 0.72)], 16)
    band = Mesh()
    lathe(band, [(0.112, 0.36), (0.085, 0.5)], 16)
    base = Mesh()
    box(base, (0, 0.015, 0), (0.4, 0.03, 0.4))
    return [Node("Cone", m, Material("cone_orange", [1.0, 0.42, 0.05, 1], 0.0, 0.5), children=[
        Node("Band", band, Material("cone_white", [0.95, 0.95, 0.95, 1], 0.0, 0.4)),
        Node("Base", base, RUBBER)])]


def ramp():
    """A 1 m wedge rising towards +z, centred like the ramp primitive, with striped sides."""
    m = Mesh()
    a, b, c, d = (-0.5, -0.5, -0.5), (0.5, -0.5, -0.5), (0.5, 0.5, 0.5), (-0.5, 0.5, 0.5)
    n = (0, 1, -1)
    ids = [m.vert(p, n, uv) for p, uv in zip((a, b, c, d), ((0, 0), (1, 0), (1, 4), (0, 4)))]
    m.quad(*ids)
    back = [m.vert(p, (0, 0, 1), (0, 0)) for p in ((-0.5, -0.5, 0.5), (0.5, -0.5, 0.5), (0.5, 0.5, 0.5), (-0.5, 0.5, 0.5))]
    m.quad(*back)
    for s in (-0.5, 0.5):
        side = [m.vert(p, (s * 2, 0, 0), (0, 0)) for p in ((s, -0.5, -0.5), (s, -0.5, 0.5), (s, 0.5, 0.5))]
        m.tri(*side)
    stripes_tex = png(8, 64, lambda x, y: (250, 200, 40, 255) if (y // 8) % 2 else (40, 40, 44, 255))
    return [Node("Ramp", m, Material("ramp", [1, 1, 1, 1], 0.0, 0.6, texture=stripes_tex))]


def crate():
    base_tex, normal_tex = crate_textures()
    m = Mesh()
    box(m, (0, 0, 0), (1, 1, 1))
    return [Node("Crate", m, Material("crate", [1, 1, 1, 1], 0.0, 0.8, texture=base_tex, normal=normal_tex))]


def barrel():
    m = Mesh()
    lathe(m, [(0.001, -0.5), (0.42, -0.5), (0.46, -0.3), (0.47, 0), (0.46, 0.3), (0.42, 0.5), (0.001, 0.5)], 20)
    hoops = Mesh()
    for y in (-0.3, 0.3):
        lathe(hoops, [(0.465, y - 0.03), (0.475, y), (0.465, y + 0.03)], 20)
    return [Node("Barrel", m, Material("barrel_red", [0.8, 0.14, 0.08, 1], 0.3, 0.45), children=[
        Node("Hoops", hoops, Material("barrel_steel", [0.5, 0.5, 0.52, 1], 1.0, 0.4))])]


def coin():
    """A gold coin 1 m across, standing up and facing +z; a raised rim and a star catch the light."""
    m = Mesh()
    lathe(m, [(0.001, 0.06), (0.4, 0.06), (0.44, 0.09), (0.5, 0.07), (0.5, -0.07), (0.44, -0.09), (0.4, -0.06),
              (0.001, -0.06)], 28)
    star = Mesh()
    for face in (1, -1):
        pts = []
        for k in range(10):
            a = math.pi / 2 + k * math.pi / 5
            r = 0.3 if k % 2 == 0 else 0.13
            pts.append((r * math.cos(a), 0.07 * face, r * math.sin(a)))
        c = star.vert((0, 0.075 * face, 0), (0, face, 0))
        ring = [star.vert(p, (0, face, 0)) for p in pts]
        for k in range(10):
            star.tri(c, ring[k], ring[(k + 1) % 10])
    rot = (math.sin(math.pi / 4), 0, 0, math.cos(math.pi / 4))  # the lathe's y axis turned to z
    return [Node("Coin", children=[Node("Face", m, Material("gold", [1.0, 0.78, 0.2, 1], 1.0, 0.28), rotation=rot,
                                        children=[Node("Star", star, Material("gold_bright", [1.0, 0.9, 0.5, 1], 1.0, 0.12,
                                                                              emissive=[0.25, 0.18, 0.02]))])])]


def flag():
    pole = Mesh()
    lathe(pole, [(0.05, 0), (0.04, 3.0), (0.001, 3.05)], 8)
    cloth = Mesh()
    rows = []
    for i in range(9):
        x = i / 8 * 1.2
        wave = math.sin(i / 8 * math.pi * 1.5) * 0.08
        row = [cloth.vert((0.05 + x, 2.95 - j * 0.4, wave), (0, 0, -1), (i / 8, j)) for j in range(3)]
        rows.append(row)
    for i in range(8):
        for j in range(2):
            cloth.quad(rows[i][j], rows[i + 1][j], rows[i + 1][j + 1], rows[i][j + 1])
    checks = png(16, 8, lambda x, y: (245, 245, 245, 255) if (x // 4 + y // 4) % 2 else (20, 20, 24, 255))
    return [Node("Flag", pole, CHROME, children=[Node("Cloth", cloth, Material("flag_cloth", [1, 1, 1, 1], 0.0, 0.8,
                                                                           texture=checks))])]


def turret():
    base = Mesh()
    lathe(base, [(0.9, 0), (0.85, 0.4), (0.6, 0.55), (0.001, 0.6)], 18)
    head = Mesh()
    sphere(head, (0, 0.3, 0), (0.55, 0.4, 0.55), 8, 16)
    gun = Mesh()
    tube(gun, (0, 0.35, 0.3), (0, 0.35, 1.4), 0.09, 10)
    eye = Mesh()
    disc(eye, (0, 0.42, 0.52), 0.1, 10, (0, 0, 1))
    steel = Material("turret_steel", [0.35, 0.38, 0.42, 1], 0.9, 0.4)
    return [Node("Turret", base, TRIM, children=[Node("Head", head, steel, position=(0, 0.55, 0), children=[
        Node("Gun", gun, CHROME), Node("Eye", eye, Material("turret_eye", [1, 0.2, 0.1, 1], 0.0, 0.2,
                                                         emissive=[1.0, 0.15, 0.05]))])])]


def main():
    os.makedirs(OUT, exist_ok=True)
    models = {}
    for name, colour in PAINTS.items():
        models[f"arcade_car_{name}"] = arcade_car(name, colour)
    for name, colour in COUPE_PAINTS.items():
        models[f"coupe_{name}"] = coupe(name, colour)
    for name, colour in BIKE_PAINTS.items():
        bike_parts = motorbike_parts(name, colour)
        models[f"motorbike_{name}"] = motorbike(bike_parts)
        models[f"motorbike_body_{name}"] = bike_parts["body"]
        rider_kit = rider_parts(name, colour)
        models[f"rider_{name}"] = rider(rider_kit)
        for part, nodes in rider_kit.items():
            models[f"rider_{name}_{part}"] = nodes
    for part in ("forks", "swingarm", "handlebar", "wheel_front", "wheel_rear"):
        models[f"motorbike_{part}"] = bike_parts[part]
    models["coupe_wheel"] = coupe_wheel()
    models.update({"tyre": tyre(), "light_bar": light_bar(), "tree": tree(), "round_tree": round_tree(),
                   "barrier": barrier(), "cone": cone(), "ramp": ramp(), "crate": crate(), "barrel": barrel(),
                   "coin": coin(), "flag": flag(), "turret": turret()})
    for name, colour in (("sand", [0.9, 0.8, 0.62, 1]), ("brick", [0.72, 0.36, 0.26, 1]), ("blue", [0.45, 0.58, 0.78, 1]),
                         ("grey", [0.7, 0.72, 0.75, 1]), ("green", [0.5, 0.7, 0.58, 1])):
        models[f"building_{name}"] = building(name, colour)
    for name, roots in sorted(models.items()):
        write_glb(os.path.join(OUT, name + ".glb"), roots)

    def count(n):
        return (n.mesh.triangles() if n.mesh else 0) + sum(count(c) for c in n.children)
    for name in ("arcade_car_red", "coupe_silver", "coupe_wheel", "motorbike_red"):
        print(f"{name}: {sum(count(r) for r in models[name])} triangles")


if __name__ == "__main__":
    main()
