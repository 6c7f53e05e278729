"""A small mesh builder and binary glTF (.glb) writer for Skidline's models.

Shapes are built in the game's axes (x right, y up, z forward) with triangles wound clockwise
seen from outside; write_glb mirrors x and reverses the winding into glTF's right-handed,
counter-clockwise convention (the game's loader undoes both)."""
import json
import math
import struct
import zlib


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    l = math.sqrt(dot(a, a))
    return (a[0] / l, a[1] / l, a[2] / l) if l > 1e-12 else (0.0, 1.0, 0.0)


class Mesh:
    """Vertices with normals and texture coordinates; triangles turned to face along their normals."""

    def __init__(self):
        self.v, self.n, self.uv, self.t = [], [], [], []

    def vert(self, p, n, uv=(0, 0)):
        self.v.append(tuple(float(c) for c in p))
        self.n.append(norm(n))
        self.uv.append((float(uv[0]), float(uv[1])))
        return len(self.v) - 1

    def tri(self, a, b, c):
        f = cross(sub(self.v[b], self.v[a]), sub(self.v[c], self.v[a]))
        if dot(f, add(add(self.n[a], self.n[b]), self.n[c])) < 0:
            b, c = c, b
        self.t += [a, b, c]

    def quad(self, a, b, c, d):
        self.tri(a, b, c)
        self.tri(a, c, d)

    def triangles(self):
        return len(self.t) // 3

    def tangents(self):
        """Per-vertex tangents from the texture coordinates (w: handedness)."""
        tan = [[0.0, 0.0, 0.0] for _ in self.v]
        bit = [[0.0, 0.0, 0.0] for _ in self.v]
        for i in range(0, len(self.t), 3):
            a, b, c = self.t[i:i + 3]
            e1, e2 = sub(self.v[b], self.v[a]), sub(self.v[c], self.v[a])
            du1, dv1 = self.uv[b][0] - self.uv[a][0], self.uv[b][1] - self.uv[a][1]
            du2, dv2 = self.uv[c][0] - self.uv[a][0], self.uv[c][1] - self.uv[a][1]
            r = du1 * dv2 - du2 * dv1
            if abs(r) < 1e-12:
                continue
            r = 1.0 / r
            sd = scale(sub(scale(e1, dv2), scale(e2, dv1)), r)
            td = scale(sub(scale(e2, du1), scale(e1, du2)), r)
            for k in (a, b, c):
                for j in range(3):
                    tan[k][j] += sd[j]
                    bit[k][j] += td[j]
        out = []
        for i, n in enumerate(self.n):
            t = tuple(tan[i])
            t = sub(t, scale(n, dot(n, t)))
            if dot(t, t) < 1e-12:
                t = cross(n, (0, 0, 1)) if abs(n[2]) < 0.9 else cross(n, (1, 0, 0))
            t = norm(t)
            w = -1.0 if dot(cross(n, t), tuple(bit[i])) < 0 else 1.0
            out.append((t[0], t[1], t[2], w))
        return out


# ---------------------------------------------------------------- shapes

def box(m, center, size, uv_scale=1.0):
    cx, cy, cz = center
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    faces = [((1, 0, 0), (0, 0, 1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, 1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (1, 0, 0), (0, 1, 0))]
    h = (hx, hy, hz)
    for n, u, v in faces:
        c = (cx + n[0] * hx, cy + n[1] * hy, cz + n[2] * hz)
        ue = scale(u, dot(u, h))
        ve = scale(v, dot(v, h))
        su, sv = 2 * dot(u, h) * uv_scale, 2 * dot(v, h) * uv_scale
        ids = [m.vert(add(add(c, scale(ue, a)), scale(ve, b)), n, ((a + 1) / 2 * su, (1 - b) / 2 * sv))
               for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
        m.quad(*ids)


def lathe(m, profile, sides, center=(0, 0, 0), axis="y", u_repeat=1.0, cap=False):
    """A surface of revolution from (radius, height) points; axis 'y' or 'x'."""
    def place(r, h, a):
        ca, sa = math.cos(a), math.sin(a)
        if axis == "y":
            return (center[0] + r * ca, center[1] + h, center[2] + r * sa)
        return (center[0] + h, center[1] + r * ca, center[2] + r * sa)

    def normal(dr, dh, a):
        # The profile's outward normal (dh, -dr) turned round the axis.
        nr, nh = dh, -dr
        ca, sa = math.cos(a), math.sin(a)
        if axis == "y":
            return (nr * ca, nh, nr * sa)
        return (nh, nr * ca, nr * sa)

    rows = []
    for i, (r, h) in enumerate(profile):
        p0 = profile[max(i - 1, 0)]
        p1 = profile[min(i + 1, len(profile) - 1)]
        dr, dh = p1[0] - p0[0], p1[1] - p0[1]
        row = []
        for s in range(sides + 1):
            a = 2 * math.pi * s / sides
            row.append(m.vert(place(r, h, a), normal(dr, dh, a), (s / sides * u_repeat, i / (len(profile) - 1))))
        rows.append(row)
    for i in range(len(rows) - 1):
        for s in range(sides):
            m.quad(rows[i][s], rows[i][s + 1], rows[i + 1][s + 1], rows[i + 1][s])


def disc(m, center, radius, sides, axis_normal):
    """A flat disc facing along axis_normal (one of the axes)."""
    n = axis_normal
    u = (0, 1, 0) if abs(n[1]) < 0.9 else (1, 0, 0)
    v = cross(n, u)
    c = m.vert(center, n, (0.5, 0.5))
    ring = []
    for s in range(sides):
        a = 2 * math.pi * s / sides
        p = add(center, add(scale(u, radius * math.cos(a)), scale(v, radius * math.sin(a))))
        ring.append(m.vert(p, n, (0.5 + 0.5 * math.cos(a), 0.5 + 0.5 * math.sin(a))))
    for s in range(sides):
        m.tri(c, ring[s], ring[(s + 1) % sides])


def sphere(m, center, radii, rings=10, sides=16):
    verts = []
    for i in range(rings + 1):
        th = math.pi * i / rings
        row = []
        for s in range(sides + 1):
            ph = 2 * math.pi * s / sides
            d = (math.sin(th) * math.cos(ph), math.cos(th), math.sin(th) * math.sin(ph))
            p = (center[0] + d[0] * radii[0], center[1] + d[1] * radii[1], center[2] + d[2] * radii[2])
            nn = (d[0] / radii[0], d[1] / radii[1], d[2] / radii[2])
            row.append(m.vert(p, nn, (s / sides, i / rings)))
        verts.append(row)
    for i in range(rings):
        for s in range(sides):
            a, b, c, d = verts[i][s], verts[i][s + 1], verts[i + 1][s + 1], verts[i + 1][s]
            if i == 0:
                m.tri(a, c, d)
            elif i == rings - 1:
                m.tri(a, b, c)
            else:
                m.quad(a, b, c, d)


def loft(m, sections, closed=True, cap=True):
    """A skin through cross-sections (each a list of 3D points, all the same count, going round);
    smooth normals point away from each section's centre."""
    count = len(sections[0])
    centres = [scale((sum(p[0] for p in s), sum(p[1] for p in s), sum(p[2] for p in s)), 1.0 / count)
               for s in sections]
    grid = []
    for i, sec in enumerate(sections):
        row = []
        prev_s = sections[max(i - 1, 0)]
        next_s = sections[min(i + 1, len(sections) - 1)]
        for k, p in enumerate(sec):
            along = sub(next_s[k], prev_s[k])
            around = sub(sec[(k + 1) % count], sec[(k - 1) % count])
            n = norm(cross(around, along))
            if dot(n, sub(p, centres[i])) < 0:
                n = scale(n, -1)
            row.append(m.vert(p, n, (k / count, i / (len(sections) - 1))))
        grid.append(row)
    for i in range(len(sections) - 1):
        for k in range(count if closed else count - 1):
            m.quad(grid[i][k], grid[i][(k + 1) % count], grid[i + 1][(k + 1) % count], grid[i + 1][k])
    if cap:
        for i, sgn in ((0, -1), (len(sections) - 1, 1)):
            sec = sections[i]
            along = norm(sub(centres[min(i + 1, len(sections) - 1)], centres[max(i - 1, 0)]))
            n = scale(along, sgn)
            c = m.vert(centres[i], n, (0.5, 0.5))
            ring = [m.vert(p, n, (0.5, 0.5)) for p in sec]
            for k in range(count):
                m.tri(c, ring[k], ring[(k + 1) % count])


# ---------------------------------------------------------------- images

def png(width, height, pixel):
    """PNG bytes of an RGBA image; pixel(x, y) gives (r, g, b, a) in 0..255, top row first."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------- the file

class Material:
    def __init__(self, name, color, metallic=0.0, roughness=0.6, emissive=None, texture=None, normal=None,
                 emissive_texture=None, blend=False, tile_metres=None):
        """tile_metres: the textures repeat every so many metres of the placed object, whatever its
        scale (the game maps them by the object's size; the file's own UVs are then unused)."""
        self.name, self.color, self.metallic, self.roughness = name, color, metallic, roughness
        self.emissive, self.texture, self.normal, self.emissive_texture, self.blend = (
            emissive, texture, normal, emissive_texture, blend)
        self.tile_metres = tile_metres


class Node:
    def __init__(self, name, mesh=None, material=None, position=None, rotation=None, children=()):
        self.name, self.mesh, self.material = name, mesh, material
        self.position, self.rotation, self.children = position, rotation, list(children)


def srgb_to_linear(c):
    return [round(pow(x, 2.2), 5) for x in c[:3]] + [c[3] if len(c) > 3 else 1.0]


def write_glb(path, roots):
    """Writes the node trees (roots) with their meshes and materials to one .glb file."""
    bin_ = bytearray()
    doc = {"asset": {"version": "2.0", "generator": "skidline scripts/models"}, "scene": 0,
           "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [], "accessors": [],
           "bufferViews": [], "textures": [], "images": [], "samplers": [{"magFilter": 9729, "minFilter": 9987}]}
    materials, images = {}, {}

    def view(data, target=None):
        while len(bin_) % 4:
            bin_.append(0)
        v = {"buffer": 0, "byteOffset": len(bin_), "byteLength": len(data)}
        if target:
            v["target"] = target
        bin_.extend(data)
        doc["bufferViews"].append(v)
        return len(doc["bufferViews"]) - 1

    def accessor(values, kind, comps, ctype=5126, target=34962, minmax=False):
        fmt = "<%d%s" % (len(values) * comps, "f" if ctype == 5126 else "I")
        flat = [c for v in values for c in v] if comps > 1 else list(values)
        a = {"bufferView": view(struct.pack(fmt, *flat), target), "componentType": ctype, "count": len(values),
             "type": kind}
        if minmax:
            a["min"] = [min(v[i] for v in values) for i in range(comps)]
            a["max"] = [max(v[i] for v in values) for i in range(comps)]
        doc["accessors"].append(a)
        return len(doc["accessors"]) - 1

    def texture(image_bytes):
        key = id(image_bytes)
        if key not in images:
            doc["images"].append({"bufferView": view(image_bytes), "mimeType": "image/png"})
            doc["textures"].append({"sampler": 0, "source": len(doc["images"]) - 1})
            images[key] = len(doc["textures"]) - 1
        return images[key]

    def material(mat):
        if mat.name in materials:
            return materials[mat.name]
        pbr = {"baseColorFactor": srgb_to_linear(mat.color), "metallicFactor": mat.metallic,
               "roughnessFactor": mat.roughness}
        out = {"name": mat.name, "pbrMetallicRoughness": pbr}
        if mat.texture:
            pbr["baseColorTexture"] = {"index": texture(mat.texture)}
        if mat.normal:
            out["normalTexture"] = {"index": texture(mat.normal)}
        if mat.emissive:
            out["emissiveFactor"] = list(mat.emissive)
        if mat.emissive_texture:
            out["emissiveTexture"] = {"index": texture(mat.emissive_texture)}
        if mat.blend:
            out["alphaMode"] = "BLEND"
        if mat.tile_metres:
            out["extras"] = {"tileMetres": mat.tile_metres}
        doc["materials"].append(out)
        materials[mat.name] = len(doc["materials"]) - 1
        return materials[mat.name]

    def mesh(m, mat):
        # Mirror x into glTF's axes and reverse the winding to keep fronts counter-clockwise there.
        pos = [(-p[0], p[1], p[2]) for p in m.v]
        nrm = [(-n[0], n[1], n[2]) for n in m.n]
        tan = [(-t[0], t[1], t[2], -t[3]) for t in m.tangents()]
        idx = []
        for i in range(0, len(m.t), 3):
            idx += [m.t[i], m.t[i + 2], m.t[i + 1]]
        attrs = {"POSITION": accessor(pos, "VEC3", 3, minmax=True), "NORMAL": accessor(nrm, "VEC3", 3),
                 "TEXCOORD_0": accessor(m.uv, "VEC2", 2), "TANGENT": accessor(tan, "VEC4", 4)}
        prim = {"attributes": attrs, "indices": accessor(idx, "SCALAR", 1, ctype=5125, target=34963),
                "material": material(mat)}
        doc["meshes"].append({"primitives": [prim]})
        return len(doc["meshes"]) - 1

    def node(n):
        out = {"name": n.name}
        doc["nodes"].append(out)
        index = len(doc["nodes"]) - 1
        if n.mesh is not None:
            out["mesh"] = mesh(n.mesh, n.material)
        if n.position:
            out["translation"] = [-n.position[0], n.position[1], n.position[2]]
        if n.rotation:  # a quaternion (x, y, z, w) in the game's axes
            x, y, z, w = n.rotation
            out["rotation"] = [x, -y, -z, w]
        if n.children:
            out["children"] = [node(c) for c in n.children]
        return index

    doc["scenes"][0]["nodes"] = [node(r) for r in roots]
    for k in ("textures", "images"):
        if not doc[k]:
            del doc[k]
    if "textures" not in doc:
        del doc["samplers"]
    while len(bin_) % 4:
        bin_.append(0)
    doc["buffers"] = [{"byteLength": len(bin_)}]
    text = json.dumps(doc, separators=(",", ":")).encode()
    while len(text) % 4:
        text += b" "
    total = 12 + 8 + len(text) + 8 + len(bin_)
    with open(path, "wb") as f:
        f.write(struct.pack("<4sII", b"glTF", 2, total))
        f.write(struct.pack("<I4s", len(text), b"JSON") + text)
        f.write(struct.pack("<I4s", len(bin_), b"BIN\x00") + bytes(bin_))
