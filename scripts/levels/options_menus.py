"""The Controls and Options screens reached from Settings."""
from common import (ACCENT, INK, INK_SOFT, Scene, button, call, camera, canvas, event_system, footer_hint,
                    image, ref, sun, text, title_bar)

# The game's actions, in the engine's order (platform/input/bindings.cpp); the screen's rows show
# their names and bindings at run time.
ACTIONS = ["steerLeft", "steerRight", "throttle", "brake", "handbrake", "camera", "reset", "pause",
           "leave", "screenshot", "boost", "gearUp", "gearDown", "shiftUp", "shiftDown"]


def controls():
    s = Scene("Controls")
    camera(s, position=(0, 2, -6), rotation=(8, 0, 0))
    sun(s)
    s.add("controls", [{"type": "ControlsMenu", "backScene": "Settings"}])
    canvas(s)
    image(s, "backdrop", [0, 0, 1280, 720], [0.03, 0.04, 0.09, 1])
    title_bar(s, "CONTROLS", "Keyboard and gamepad for every action")
    rows = 8
    for i, action in enumerate(ACTIONS):
        col, row = divmod(i, rows)
        x, y = 30 + col * 625, 160 + row * 54
        text(s, f"{action}Name", [x, y, 215, 40], action, 20, INK, "middleLeft")
        button(s, f"{action}Key", [x + 220, y, 175, 40], "-",
               [call("controls", "ControlsMenu", "ListenKey", action)])
        button(s, f"{action}Pad", [x + 405, y, 190, 40], "-",
               [call("controls", "ControlsMenu", "ListenPad", action)])
        text(s, f"{action}Note", [x + 220, y + 39, 375, 16], "", 13, INK, "middleLeft")
    for col in range(2):
        x = 30 + col * 625
        text(s, f"keyHeading{col}", [x + 220, 138, 175, 22], "keyboard", 16, INK_SOFT)
        text(s, f"padHeading{col}", [x + 405, 138, 190, 22], "gamepad", 16, INK_SOFT)
    y = 160 + 7 * 54
    button(s, "defaults", [655 + 220, y, 375, 40], "Reset to defaults",
           [call("controls", "ControlsMenu", "ResetToDefaults")])
    button(s, "back", [30, 600, 220, 56], "Back", [call("controls", "ControlsMenu", "Back")])
    text(s, "status", [280, 600, 970, 56], "", 18, INK_SOFT, "middleLeft")
    footer_hint(s, "Arrows / stick: choose    Enter / A: change    Esc: back")
    event_system(s, "throttleKey")
    s.write()


def option_row(s, id, y, x, label, widget):
    text(s, f"{id}Label", [x, y, 250, 44], label, 22, INK, "middleLeft")
    option = {"type": "PlayerOption", "entry": widget.pop("entry")}
    for field in ("choices", "needsSensor"):
        if field in widget:
            option[field] = widget.pop(field)
    if "valueFormat" in widget:
        # A slider's value in words, to its right.
        option["valueFormat"] = widget.pop("valueFormat")
        option["valueLabel"] = ref(f"{id}Value")
        text(s, f"{id}Value", [x + 480, y, 80, 44], "", 22, INK_SOFT, "middleRight")
    s.add(id, [widget, option], parent="canvas")


def slider(x, y, entry, lo, hi, shown):
    return {"type": "Slider", "rect": [x + 260, y + 8, 210, 28], "minValue": lo, "maxValue": hi, "entry": entry,
            "valueFormat": shown}


def toggle(x, y, entry, label):
    return {"type": "Toggle", "rect": [x + 260, y, 300, 44], "label": label, "entry": entry}


def choice(x, y, entry, choices, labels=None, **extra):
    return {"type": "Dropdown", "rect": [x + 260, y, 300, 44], "options": labels or choices, "entry": entry,
            "choices": choices, **extra}


def options():
    s = Scene("Options")
    camera(s, position=(0, 2, -6), rotation=(8, 0, 0))
    sun(s)
    s.add("keys", [{"type": "CSBTTVTVTV", "NewLevel": "Settings"}])
    canvas(s)
    image(s, "backdrop", [0, 0, 1280, 720], [0.03, 0.04, 0.09, 1])
    title_bar(s, "OPTIONS", "Sound, display, camera and touch")
    left, right, top, gap = 50, 670, 170, 56
    for i, (x, heading) in enumerate([(left, "Sound"), (right, "Display")]):
        text(s, f"heading{i}", [x, top - 14, 560, 26], heading, 18, ACCENT, "middleLeft")
    rows_left = [
        ("masterVolume", "Master volume", slider(left, 0, "masterVolume", 0, 1, "percent")),
        ("effectsVolume", "Effects volume", slider(left, 0, "effectsVolume", 0, 1, "percent")),
        ("engineVolume", "Engine volume", slider(left, 0, "engineVolume", 0, 1, "percent")),
        ("cameraDistance", "Camera distance", slider(left, 0, "cameraDistance", 0.5, 2, "times")),
        ("fieldOfView", "Field of view", slider(left, 0, "fieldOfView", 40, 100, "degrees")),
        ("speedUnit", "Speed unit", choice(left, 0, "speedUnit", ["km/h", "mph"])),
    ]
    rows_right = [
        ("fullScreen", "Full screen", toggle(right, 0, "fullScreen", "")),
        ("windowSize", "Window size", choice(right, 0, "windowSize", ["1024x576", "1280x720", "1600x900", "1920x1080"])),
        ("vsync", "Vertical sync", toggle(right, 0, "vsync", "")),
        ("renderScale", "Render scale", slider(right, 0, "renderScale", 0.5, 1, "percent")),
        ("touchSteering", "Touch steering", choice(right, 0, "touchSteering", ["pads", "tilt"],
                                                    ["On-screen pads", "Tilt the device"], needsSensor="accelerometer")),
        ("autoAccelerate", "Auto-accelerate", toggle(right, 0, "autoAccelerate", "")),
    ]
    for rows, x in ((rows_left, left), (rows_right, right)):
        for i, (id, label, widget) in enumerate(rows):
            y = top + 20 + i * gap
            r = widget["rect"]
            widget["rect"] = [r[0], r[1] + y, r[2], r[3]]
            option_row(s, id, y, x, label, widget)
    button(s, "back", [50, 560, 260, 56], "Back", [call("back", "ChangeScene", "ChangeToScene", "Settings")],
           extra=[{"type": "ChangeScene"}])
    text(s, "note", [340, 560, 890, 56], "Graphics quality is on the Settings screen; changes are kept at once.",
         18, INK_SOFT, "middleLeft")
    footer_hint(s, "Arrows / stick: choose, left / right: change    Enter / A: select    Esc: back")
    event_system(s, "masterVolume")
    s.write()


def all_option_menus():
    controls()
    options()
