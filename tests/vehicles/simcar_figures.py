#!/usr/bin/env python3
"""Reference figures for the simulated car's tests, worked out from the formulas alone.

Every operation is rounded to single precision (as the game computes), the transcendental
functions are taken in double precision and rounded, so the figures are independent of the game's
code. Run: python3 tests/vehicles/simcar_figures.py
"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


A = [1, -60, 1688, 4140, 6.026, 0, -0.3589, 1, 0, -0.006111, -0.03244, 0, 0, 0, 0]
B = [1, -60, 1588, 0, 229, 0, 0, 0, -10, 0, 0]
A = [f32(v) for v in A]
B = [f32(v) for v in B]


def mul(*xs):
    r = xs[0]
    for x in xs[1:]:
        r = f32(r * x)
    return r


def longitudinal(Fz, slip, b=B):
    F = mul(Fz, f32(0.001))
    C = b[0]
    D = mul(F, f32(mul(b[1], F) + b[2]))
    Bf = f32(f32(mul(f32(mul(b[3], F) + b[4]), f32(math.exp(mul(-b[5], F))))) / mul(b[0], f32(mul(b[1], F) + b[2])))
    E = f32(f32(mul(b[6], F, F) + mul(b[7], F)) + b[8])
    S = f32(f32(mul(100.0, slip) + mul(b[9], F)) + b[10])
    BS = mul(Bf, S)
    inner = f32(BS + mul(E, f32(f32(math.atan(BS)) - BS)))
    return mul(D, f32(math.sin(mul(C, f32(math.atan(inner))))))


def lateral(Fz, angle, a=A):
    F = mul(Fz, f32(0.001))
    C = a[0]
    D = mul(F, f32(mul(a[1], F) + a[2]))
    BCD = mul(a[3], f32(math.sin(mul(2.0, f32(math.atan(f32(F / a[4])))))))
    Bf = f32(BCD / mul(C, D))
    E = f32(mul(a[6], F) + a[7])
    S = f32(f32(mul(angle, 57.2957763671875) + mul(a[9], F)) + a[10])
    Sv = f32(mul(a[12], F) + a[13])
    BS = mul(Bf, S)
    inner = f32(BS + mul(E, f32(f32(math.atan(BS)) - BS)))
    return f32(Sv + mul(D, f32(math.sin(mul(C, f32(math.atan(inner)))))))


def peak(curve):
    step = f32(0.001)
    x = step
    prev = curve(x)
    evaluations = 1
    if not prev > 0:
        return 0.0, evaluations
    while True:
        x = f32(x + step)
        f = curve(x)
        evaluations += 1
        if not prev < f:
            return f32(x - step), evaluations
        prev = f


def engine_torque(r, maxTorque=664, torqueRPM=4000, maxPower=317000, powerRPM=5000, maxRPM=6400):
    if r < 0:
        return 0
    if r < torqueRPM:
        T = maxTorque * (1 - (r / torqueRPM - 1) ** 2)
    else:
        P = maxPower / (powerRPM * 2 * math.pi / 60)
        T = maxTorque - (maxTorque - P) * ((r - torqueRPM) / (powerRPM - torqueRPM)) ** 2
        T = max(T, 0)
    if r > maxRPM:
        T = max(T * (1 - 0.006 * (r - maxRPM)), 0)
    return T


if __name__ == '__main__':
    print('Longitudinal force (load N, slip ratio) -> N')
    for Fz in (2000, 4000, 6000):
        for s in (0.01, 0.05, 0.1, 0.3, -0.1):
            print(f'  {{{Fz}, {s}, {longitudinal(f32(Fz), f32(s)):.3f}f}},')
    print('Lateral force (load N, slip angle rad) -> N')
    for Fz in (2000, 4000, 6000):
        for a in (0.01, 0.05, 0.1, 0.3, -0.05):
            print(f'  {{{Fz}, {a}, {lateral(f32(Fz), f32(a)):.3f}f}},')
    ms, n1 = peak(lambda s: longitudinal(4000.0, s))
    ma, n2 = peak(lambda s: lateral(4000.0, s))
    print(f'maxSlip {ms:.6f} after {n1} evaluations; maxAngle {ma:.6f} after {n2} evaluations')
    print('Engine torque (rev/min) -> N m')
    for r in (0, 2000, 4000, 5000, 6000, 6400, 6500, 6567, 6600):
        print(f'  {{{r}, {engine_torque(r):.2f}f}},')
    # Where the rev limiter reaches zero.
    lo, hi = 6500.0, 6700.0
    for _ in range(60):
        mid = (lo + hi) / 2
        lo, hi = (mid, hi) if engine_torque(mid) > 0 else (lo, mid)
    print(f'torque reaches 0 at {hi:.2f} rev/min')
    print(f'engine pitch at idle {800 * 1.3 / 6400 + 0.5:.4f}, at the limit {6400 * 1.3 / 6400 + 0.5:.4f}')
    for slip_speed in (0, 2.5, 5, 7.5, 10):
        print(f'  skid volume at {slip_speed} m/s: {min(max(slip_speed * 0.2 - 0.5, 0), 1):.3f}')
    print(f'drag straight at 10 m/s: {2 * 0.5 * 100} N; sideways: {2 * 3 * 100} N')
    for w in (0, 45, 95, 89.9, 90):
        print(f'  sub-steps at {w} rad/s: {max(1, int((100 - abs(w)) / 10))}')
    # The friction-circle combination at a 4000 N load with the peaks found above.
    def combined(Fz, slip, angle, localVelo, normal=(0.0, 1.0, 0.0)):
        uS = f32(slip / ms)
        uA = f32(angle / ma)
        p = f32(math.sqrt(f32(mul(uS, uS) + mul(uA, uA))))
        Flat = longitudinal(Fz, mul(p, ma))
        Flong = longitudinal(Fz, mul(p, ms))
        if slip < -0.8:
            n = math.sqrt(sum(c * c for c in localVelo))
            size = abs(uA / p * Flat) + abs(uS / p * Flong)
            return tuple(-c / n * size for c in localVelo)
        forward = (0.0, -normal[2], normal[1])  # cross((1, 0, 0), normal)
        side = uA / p * Flat
        along = uS / p * Flong
        return (side + forward[0] * along, forward[1] * along, forward[2] * along)
    print('Combined force (load, slip, angle) -> (x, y, z) N')
    for slip, angle in ((0.05, 0.0), (0.0, 0.05), (0.05, 0.02), (-0.05, -0.03), (-1.0, 0.1)):
        x, y, z = combined(4000.0, f32(slip), f32(angle), (1.0, 0.0, 10.0))
        print(f'  {{{slip}, {angle}, {{{x:.3f}f, {y:.3f}f, {z:.3f}f}}}},')
    print('Slip angle of a local velocity (x, z) -> rad')
    for vx, vz in ((1, 1), (5, 5), (-3, 10), (0.5, 0)):
        speed = math.hypot(vx, vz)
        f = min(max(speed * 0.5, 0), 1)
        print(f'  ({vx}, {vz}): {-math.asin(vx / speed) * f * f:.5f}')
