"""Menu, loading and result scenes."""
from common import (ACCENT, BAD, GOOD, INK, INK_SOFT, PANEL, PANEL_LIGHT, Scene, button, call, camera, canvas,
                    event_system, footer_hint, image, ref, showroom, sun, text, title_bar, unpause)
from catalogue import BIKE_LEVELS, BIKE_MENU, FREE_MENU, FREE_SCENES, LEVELS, level_scenes
import options_menus

BTN_W, BTN_H = 340, 58

# The menu button of each level that has one: it loads that scene through the loading screen.
EXAMPLE_BUTTONS = {
    "1": "Example", "2": "Example2", "3": "Example5", "4": "Example7", "5": "Example8", "6": "Example9",
    "7": "Example11", "8": "Example12", "9": "Example13", "10": "Example14", "11": "Example15", "12": "Example16",
    "13": "Example17", "14": "Example18", "15": "Example19", "16": "Example20", "14Bike": "Example14Bike",
    "15Bike": "Example15Bike", "17Bike": "Example17Bike", "20Bike": "Example20Bike", "21Bike": "Example21Bike",
    "22Bike": "Example22Bike", "22BikeTT": "Example22BikeTT", "23Bike": "Example23Bike",
    "23BikeTT": "Example23BikeTT", "24Bike": "Example24Bike", "24BikeTT": "Example24BikeTT", "16FR": "Example16FR",
    "16FR2": "Example16FR2", "LF14": "Example40", "LF15": "Example41", "LF16FREE": "Example42",
    "LF17FREE": "Example43", "MCFR1": "ExampleMCFR1", "MRFR1": "ExampleMRFR1", "MTUFR1": "ExampleMTUFR1",
}


def click_bindings(extra):
    return [call("clicks", "BSOKAY", "ClickAudio")] + extra


def clicks(s):
    s.add("clicks", [{"type": "AudioSource", "clip": "click", "spatial": False, "volume": 0.6},
                     {"type": "BSOKAY", "new1": ref("clicks"), "click1": "click", "hover1": "click"}])


def menu_column(s, entries, x=90, y=210, gap=70, height=BTN_H):
    """A column of buttons on a glass panel; entries are (id, label, bindings, extra components)."""
    image(s, "menuPanel", [x - 30, y - 30, BTN_W + 60, gap * len(entries) + 40], PANEL)
    image(s, "menuAccent", [x - 30, y - 30, 6, gap * len(entries) + 40], ACCENT)
    for i, (id, label, binds, extra) in enumerate(entries):
        button(s, id, [x, y + i * gap, BTN_W, height], label, click_bindings(binds), extra=extra)


def main_menu():
    s = Scene("Button1")
    showroom(s)
    clicks(s)
    unpause(s)
    s.add("progress", [{"type": "ButtonSettings"}])
    s.add("keys", [{"type": "APQ"}, {"type": "TFRM", "TargetFrameRate": 60}])
    canvas(s)
    # Above the seven-row menu panel, which starts at 182.
    # A panel behind the name, so the tagline reads over the bright towers of the showroom.
    image(s, "logoPanel", [60, 28, 420, 146], PANEL)
    text(s, "logo", [76, 34, 800, 90], "SKIDLINE", 78, INK, "middleLeft")
    image(s, "logoBar", [82, 124, 300, 6], ACCENT)
    text(s, "tagline", [82, 134, 800, 30], "arcade street racing", 22, INK_SOFT, "middleLeft")
    menu_column(s, [
        ("play", "Play", [call("play", "Example", "Loadlevel")], [{"type": "Example"}]),
        ("continue", "Continue", [call("continue", "ContinueLevel", "Loadlevel")],
         [{"type": "ContinueLevel", "levels": level_scenes()}]),
        ("levels", "Level Select", [call("levels", "ChangeScene", "ChangeToScene", "levelMenuB")],
         [{"type": "ChangeScene"}]),
        ("bikes", "Bikes", [call("bikes", "ChangeScene", "ChangeToScene", BIKE_MENU)], [{"type": "ChangeScene"}]),
        ("freeRoam", "Free Roam", [call("freeRoam", "ChangeScene", "ChangeToScene", FREE_MENU)],
         [{"type": "ChangeScene"}]),
        ("timeTrial", "Time Trial", [call("timeTrial", "ExampleTT", "Loadlevel")], [{"type": "ExampleTT"}]),
        ("settings", "Settings", [call("settings", "ChangeScene", "ChangeToScene", "Settings")],
         [{"type": "ChangeScene"}]),
        ("moreGames", "More Games", [call("moreGames", "LinkButton", "UrlLinkOrWeb")],
         [{"type": "LinkButton", "linkId": "web.games"}]),
        ("quit", "Quit", [call("quit", "Exit", "ClickExit")], [{"type": "Exit"}]),
    ], y=218, gap=49, height=42)  # below the tagline, ending above the hint band
    footer_hint(s, "Arrows / stick: choose    Enter / A: select    Esc: quit")
    event_system(s, "play")
    s.write()


def level_select(name, title, levels=LEVELS, subtitle="Finish a level to unlock the next", numbered=True):
    s = Scene(name)
    showroom(s, with_car=False)
    clicks(s)
    unpause(s)
    # Reads the stored progress before the buttons decide whether they are locked.
    s.add("progress", [{"type": "ButtonSettings"}])
    s.add("keys", [{"type": "CSBTTVTVTV", "NewLevel": "Button1"}, {"type": "MenuAMA", "NewLevel": "Button1"}])
    canvas(s)
    title_bar(s, title, subtitle)
    # Cards in rows of six, sized so three rows fit between the title and the back button.
    cols, w, h, gx, gy = 6, 196, 78, 8, 50
    x0 = (1280 - (cols * w + (cols - 1) * gx)) // 2
    for i, (num, scene, name_, goal) in enumerate(levels):
        r, c = divmod(i, cols)
        x, y = x0 + c * (w + gx), 176 + r * (h + gy + 14)
        bid = f"level{num}" if numbered else f"card{i + 1}"
        image(s, f"{bid}Card", [x - 6, y - 6, w + 12, h + 46], PANEL)
        # The card loads its level through the loading screen: the level's own menu button where it
        # has one, otherwise the time-trial button pointed at the scene.
        loader = EXAMPLE_BUTTONS.get(scene)
        load = {"type": loader} if loader else {"type": "ExampleTT", "NewLevel": scene}
        button(s, bid, [x, y, w, h], name_, click_bindings([call(bid, load["type"], "Loadlevel")]),
               extra=[{"type": "LevelManagerUnlocked", "Level": num, "Image": ref(f"{bid}Lock")}, load])
        # Locked: a padlock over the card's corner; the card's own text stays readable.
        image(s, f"{bid}Lock", [x + w - 34, y + 4, 30, 30], ACCENT, sprite="lock")
        if numbered:
            text(s, f"{bid}Number", [x + 6, y + 2, 40, 22], str(num), 16, ACCENT, "middleLeft")
        text(s, f"{bid}Goal", [x, y + h + 2, w, 34], goal, 14, INK_SOFT)
    button(s, "back", [70, 600, 220, 56], "Back", click_bindings([call("back", "ChangeScene", "ChangeToScene",
                                                                        "Button1")]), extra=[{"type": "ChangeScene"}])
    footer_hint(s, "Arrows / stick: choose    Enter / A: play    Esc: back")
    event_system(s, "level1" if numbered else "card1")
    s.write()


def load_screen():
    s = Scene("LoadScreen")
    unpause(s)
    camera(s, position=(0, 2, 0), rotation=(-8, 0, 0))
    sun(s)
    canvas(s)
    image(s, "backdrop", [0, 0, 1280, 720], [0.03, 0.04, 0.09, 1])
    image(s, "band", [0, 250, 1280, 220], PANEL_LIGHT)
    text(s, "title", [0, 270, 1280, 70], "LOADING", 58, INK)
    s.add("progress", [{"type": "Slider", "rect": [290, 370, 700, 26], "minValue": 0, "maxValue": 100,
                        "value": 0, "interactable": False}, {"type": "ProgressBar"}], parent="canvas")
    s.add("pressAnyKey", [{"type": "Text", "rect": [0, 410, 1280, 40], "text": "Press any key to continue",
                           "fontSize": 22, "color": ACCENT, "alignment": "middleCenter"},
                          {"type": "PressAnyKeyToContinue"}], parent="canvas")
    text(s, "tip", [0, 600, 1280, 40], "Tip: press P to pause, F9 for a screenshot", 20, INK_SOFT)
    s.write()


def settings():
    s = Scene("Settings")
    showroom(s)
    clicks(s)
    unpause(s)
    s.add("keys", [{"type": "CSBTTVTVTV", "NewLevel": "Button1"}])
    s.add("qualityButtons", [{"type": "Quality"}, {"type": "GoogleMobileAdsDemoScript"}])
    canvas(s)
    # The quality row (immediate-mode buttons) runs along the top edge, so the title sits lower.
    image(s, "titleBand", [0, 70, 620, 96], PANEL)
    image(s, "titleAccent", [0, 166, 620, 4], ACCENT)
    text(s, "title", [40, 74, 560, 60], "SETTINGS", 50, INK, "middleLeft")
    text(s, "subtitle", [40, 128, 560, 30], "Quality (also on the top row), controls, links", 20, INK_SOFT, "middleLeft")
    button(s, "controls", [40, 200, 380, 56], "Controls",
           click_bindings([call("controls", "ChangeScene", "ChangeToScene", "Controls")]), extra=[{"type": "ChangeScene"}])
    button(s, "options", [40, 270, 380, 56], "Sound, display, camera",
           click_bindings([call("options", "ChangeScene", "ChangeToScene", "Options")]), extra=[{"type": "ChangeScene"}])
    x, y = 700, 200
    image(s, "panel", [x - 30, y - 20, 540, 450], PANEL)
    image(s, "panelAccent", [x - 30, y - 20, 6, 450], ACCENT)
    text(s, "qualityLabel", [x, y, 480, 36], "Graphics quality", 26, INK, "middleLeft")
    s.add("quality", [{"type": "Dropdown", "rect": [x, y + 44, 480, 52],
                       "options": ["Very Low", "Low", "Medium", "High", "Very High", "Ultra"],
                       "onValueChanged": [call("quality", "SetQ", "SetQuality")]},
                      {"type": "SetQ"}, {"type": "Dropd"}], parent="canvas")
    text(s, "linksLabel", [x, y + 120, 480, 36], "Links", 26, INK, "middleLeft")
    links = [("rate", "Rate Skidline", "shopApp.game01"), ("site", "Website", "web.home"),
             ("privacy", "Privacy", "web.privacy"), ("contact", "Contact", "mail.contact")]
    for i, (id, label, link) in enumerate(links):
        r, c = divmod(i, 2)
        button(s, id, [x + c * 246, y + 164 + r * 70, 234, 56], label,
               click_bindings([call(id, "LinkButton", "UrlLinkOrWeb")]),
               extra=[{"type": "LinkButton", "linkId": link}])
    button(s, "back", [x, y + 320, 480, 56], "Back", click_bindings([call("back", "ChangeScene", "ChangeToScene",
                                                                           "Button1")]), extra=[{"type": "ChangeScene"}])
    image(s, "hintBand", [0, 676, 1040, 44], [0.02, 0.03, 0.07, 0.7])
    text(s, "hint", [0, 676, 1040, 44], "Arrows / stick: choose    Enter / A: select    Esc: back", 18, INK_SOFT)
    event_system(s, "quality")
    s.write()


def result(name, title, colour, message, next_scene, released, next_label):
    s = Scene(name)
    showroom(s)
    clicks(s)
    unpause(s)
    s.add("keys", [{"type": "CSBTTVTVTV", "NewLevel": "levelMenuB"}, {"type": "CSOTOK", "NewLevel": "levelMenuB"},
                   {"type": "MenuAMA", "NewLevel": "Button1"}])
    # After a win the next-level button goes on from the level just won; after a loss it retries it.
    s.add("results", [{"type": "ButtonSettings", "releasedLevel": released, "nextLevel": next_scene},
                      {"type": "ResultLevel", "won": released > 0}])
    canvas(s)
    image(s, "band", [0, 120, 1280, 170], PANEL)
    image(s, "bandAccent", [0, 286, 1280, 6], colour)
    text(s, "title", [0, 130, 1280, 100], title, 80, colour)
    text(s, "message", [0, 228, 1280, 44], message, 26, INK)
    menu_column(s, [
        ("next", next_label, [call("results", "ButtonSettings", "ButtonNextLevel")], []),
        ("menu", "Level Select", [call("results", "ButtonSettings", "ButtonMenu")], []),
        ("home", "Main Menu", [call("home", "ExampleM", "Loadlevel")], [{"type": "ExampleM"}]),
    ], x=470, y=370)
    footer_hint(s, "Enter / A: select    Esc: level select")
    event_system(s, "next")
    s.write()


def results():
    result("Win", "YOU WIN!", GOOD, "Level complete. The next one is open.", "2", 2, "Next Level")
    result("WinTT", "CHALLENGE WON", GOOD, "Beaten against the clock. The next level is open.", "7", 7, "Next Level")
    result("Game Over", "GAME OVER", BAD, "You crossed the range's danger line.", "6", 0, "Try Again")
    result("Game Over B", "WRECKED", BAD, "Too much damage. Mind the spikes.", "7", 0, "Try Again")
    result("Game Over B1", "BOOM!", BAD, "You drove onto a mine.", "6", 0, "Try Again")
    result("Game Over BTT", "OUT OF ARMOUR", BAD, "The barrels got you.", "6", 0, "Try Again")
    result("Race Lost", "RACE LOST", BAD, "All five rivals finished ahead of you.", "4", 0, "Try Again")


def all_menus():
    main_menu()
    level_select("levelMenuB", "SELECT LEVEL")
    level_select("levelMenuMo", "LEVELS")
    level_select(BIKE_MENU, "BIKE LEVELS", BIKE_LEVELS,
                 "Arrows or stick ride, B boosts, Space brakes, C changes the view, G puts the bike back")
    # The simulated car's scenes are all open from the start: their cards show no number.
    level_select(FREE_MENU, "FREE ROAM", [(1, sc, title, goal) for sc, title, goal in FREE_SCENES],
                 "The simulated coupe: arrows steer and drive, A and Z shift, Space is the handbrake",
                 numbered=False)
    load_screen()
    settings()
    results()
    options_menus.all_option_menus()
