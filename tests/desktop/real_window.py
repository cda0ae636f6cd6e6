"""Uses the real quarnel_test in a real window, as a person would.

Each run starts its own X server (Xvfb) with a window manager (openbox), starts the program
there, types and clicks with xdotool, and reads what the window shows through the
accessibility tree (AT-SPI), as a screen reader would.

usage: real_window.py SCENARIO PROGRAM [--install-with CMAKE] [--library-path FOLDER]

With --install-with, PROGRAM's build folder is first installed into a temporary prefix with
`CMAKE --install`, and the scenario runs the installed program instead. With --library-path,
the program runs with FOLDER as its LD_LIBRARY_PATH, as a developer tries their own build.

Each run has a session bus (dbus-run-session), and so an accessibility bus, and a runtime
folder of its own, so that runs side by side never share one.
"""

import argparse
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
from Xlib import X, protocol  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402

STEP_SECONDS = 10  # the longest any one thing may take to show

PROMPT_COMMAND1 = (
    "This function will interpret the Long using quarnel.dll into its individual bytes and "
    "then reassemble the it from those bytes using the DwordFromBytes function in the bottom "
    "textbox.")
PROMPT_COMMAND2 = (
    "This function will interpret the Long using tlbinf32.dll to read the high and low words "
    "from the Long and then the high and low bytes from the words.  Then we will reassemble "
    "the long using quarnel.dll DwordFromBytes function.")
REPORT_END = "\n\nquarnel_test ends when you close this message."

# Each control as assistive technologies know it: its role and its accessible name.
CONTROLS = {
    "Command1": ("push button", "Interpret using quarnel.dll"),
    "Command2": ("push button", "Interpret using TLBINF32.DLL"),
    "Command3": ("push button", "Parse Dword"),
    "Text1": ("text", "Long"),
    "Text2": ("text", "Reassembled"),
    "txtStart": ("text", "Start"),
    "txtLength": ("text", "Length"),
    "Label7": ("label", "Reassembled, hexadecimal"),
    "lblResult": ("label", "Result"),
}
for row in range(4):
    CONTROLS[f"Label1({row})"] = ("label", f"byte {row}, decimal")
    CONTROLS[f"Label1({4 + row})"] = ("label", f"byte {row}, hexadecimal")

DECIMAL_CELLS = [f"Label1({row})" for row in range(4)]
HEX_CELLS = [f"Label1({4 + row})" for row in range(4)]

# The standard sixteen colours, as the window icon's pixels must be (ARGB).
SIXTEEN_COLOURS = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080,
    0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF,
    0xFF00FFFF, 0xFFFFFFFF,
}


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def expect_equal(what, actual, expected):
    check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")


def wait_for(what, condition, seconds=STEP_SECONDS):
    """The first true value of `condition`, polled until `seconds` have passed. A control
    that goes away while it is read (a box closing) counts as not there yet."""
    deadline = time.monotonic() + seconds
    gone = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except GLib.Error as error:
            gone = error
        # Lets the accessibility events that have come in reach their listeners.
        while GLib.MainContext.default().iteration(False):
            pass
        if time.monotonic() > deadline:
            raise Failed(f"timed out after {seconds} s waiting for {what}"
                         + (f" (last: {gone.message})" if gone else ""))
        time.sleep(0.02)


class Desktop:
    """An X server of our own with a window manager on it."""

    def __init__(self, folder):
        self.folder = folder
        self.log = open(os.path.join(folder, "desktop.log"), "w")
        self.processes = []

    def __enter__(self):
        ready, written = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(written), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp"], pass_fds=[written], stdout=self.log, stderr=self.log))
        os.close(written)
        self.display = ":" + self._read_display_number(ready)
        os.close(ready)
        os.environ["DISPLAY"] = self.display

        self.x = xdisplay.Display(self.display)
        self.root = self.x.screen().root
        # The user's own window manager settings and files stay out of it.
        home = {name: os.path.join(self.folder, name) for name in ["config", "cache"]}
        for folder in home.values():
            os.makedirs(folder, exist_ok=True)
        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"],
            env=dict(os.environ, XDG_CONFIG_HOME=home["config"], XDG_CACHE_HOME=home["cache"]),
            stdout=self.log, stderr=self.log))
        wait_for("the window manager", lambda: self.root_property("_NET_SUPPORTING_WM_CHECK"))
        self._wait_until_the_window_manager_answers()
        # The first key that xdotool sends comes from a keyboard of its own, whose keymap the
        # server then takes on and announces; the window manager lets go of its keys and grabs
        # them again, and a key sent meanwhile (the Alt+F4 that closes the window) goes to the
        # program instead. So that comes here, over before the program starts.
        self.xdotool("key", "shift")
        self._wait_until_the_window_manager_answers()
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(STEP_SECONDS)
            except subprocess.TimeoutExpired:
                process.kill()
        self.log.close()

    def _wait_until_the_window_manager_answers(self):
        """The window manager announces itself before it has finished starting, and the events
        that came in meanwhile (a program's window being mapped among them) can wait in its
        queue until more come. It is ready once it answers a request for a window's frame; the
        request is sent again until it does, each time waking it."""
        probe = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        extents = self.atom("_NET_FRAME_EXTENTS")
        request = protocol.event.ClientMessage(
            window=probe, client_type=self.atom("_NET_REQUEST_FRAME_EXTENTS"),
            data=(32, [0, 0, 0, 0, 0]))

        def answered():
            self.root.send_event(
                request, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            self.x.sync()
            return probe.get_full_property(extents, 0)

        wait_for("the window manager to answer", answered)
        probe.destroy()
        self.x.sync()

    def _read_display_number(self, ready):
        number = b""
        deadline = time.monotonic() + STEP_SECONDS
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            check(left > 0 and select.select([ready], [], [], left)[0], "Xvfb did not start")
            chunk = os.read(ready, 16)
            check(chunk, "Xvfb ended before it was ready")
            number += chunk
        return number.decode().strip()

    def atom(self, name):
        return self.x.intern_atom(name)

    def root_property(self, name):
        value = self.root.get_full_property(self.atom(name), 0)
        return value.value if value else None

    def client_windows(self):
        return [self.x.create_resource_object("window", w)
                for w in self.root_property("_NET_CLIENT_LIST") or []]

    def clipboard(self, selection="CLIPBOARD"):
        """The text on the clipboard (or the PRIMARY selection, what the mouse selected),
        asked of its owner as any program pasting it asks."""
        screen = self.x.screen()
        window = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth)
        window.convert_selection(self.atom(selection), self.atom("UTF8_STRING"),
                                 self.atom("QUARNEL_TEST_PASTE"), X.CurrentTime)
        self.x.flush()
        deadline = time.monotonic() + STEP_SECONDS
        while True:
            while self.x.pending_events():
                event = self.x.next_event()
                if event.type == X.SelectionNotify:
                    if event.property == X.NONE:
                        return None
                    value = window.get_full_property(self.atom("QUARNEL_TEST_PASTE"),
                                                     X.AnyPropertyType)
                    window.destroy()
                    data = value.value if value else b""
                    return data.decode() if isinstance(data, bytes) else str(data)
            check(time.monotonic() < deadline, "no answer from the clipboard's owner")
            time.sleep(0.02)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True, stdout=self.log, stderr=self.log)


class Program:
    """quarnel_test running on a desktop, seen through its accessibility tree."""

    def __init__(self, desktop, path, libraries, library_path=None):
        self.desktop = desktop
        self.libraries = libraries  # where its outside libraries should be loaded from
        self.library_path = library_path
        self.log_path = os.path.join(desktop.folder, "program.log")
        environment = dict(os.environ, DISPLAY=desktop.display, QT_QPA_PLATFORM="xcb",
                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        if library_path is not None:
            environment["LD_LIBRARY_PATH"] = library_path
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen([path], env=environment, stdout=log, stderr=log)

        Atspi.init()
        self.screen = Atspi.get_desktop(0)
        # Every reading asks the program itself, never a copy from before.
        self.screen.set_cache_mask(Atspi.Cache.NONE)
        self.app = wait_for("quarnel_test on the accessibility bus", self._find_app)
        self.window = wait_for("the window Form1", lambda: self.top_level("frame", "Form1"))
        wait_for("Form1 to have the keyboard", lambda: self.has_state(self.window, "ACTIVE"))

    def listen_to_new_texts(self):
        """Starts recording each text the window announces as new: (control's name, text)."""
        self.announced = []

        def heard(event):
            if event.type == "object:text-changed:insert":
                self.announced.append((event.source.get_name(), event.any_data))

        self.listener = Atspi.EventListener.new(heard)
        self.listener.register("object:text-changed:insert")

    def _find_app(self):
        check(self.process.poll() is None, f"quarnel_test ended at start: {self.log()}")
        for index in range(self.screen.get_child_count()):
            app = self.screen.get_child_at_index(index)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def log(self):
        with open(self.log_path) as log:
            return log.read()

    def has_state(self, accessible, state):
        return accessible.get_state_set().contains(getattr(Atspi.StateType, state))

    def children(self, accessible):
        """The children there are as they are read: one that goes away between the count and
        its turn (a box closing) reads as None and is left out."""
        found = (accessible.get_child_at_index(i) for i in range(accessible.get_child_count()))
        return [child for child in found if child is not None]

    def top_level(self, role, name):
        for window in self.children(self.app):
            if (window.get_role_name() == role and window.get_name() == name
                    and self.has_state(window, "SHOWING")):
                return window
        return None

    def control(self, name):
        role, accessible_name = CONTROLS[name]
        found = [c for c in self.children(self.window)
                 if c.get_role_name() == role and c.get_name() == accessible_name]
        expect_equal(f"controls named {accessible_name!r}", len(found), 1)
        return found[0]

    def text(self, name):
        return Atspi.Text.get_text(self.control(name), 0, -1)

    def texts(self, names):
        return [self.text(name) for name in names]

    def focused(self):
        """The role and name of the control that has the focus, if any."""
        for control in self.children(self.window):
            if self.has_state(control, "FOCUSED"):
                return control.get_role_name(), control.get_name()
        return None

    # A person's hands.

    def click(self, name):
        extents = self.control(name).get_extents(Atspi.CoordType.SCREEN)
        self.desktop.xdotool("mousemove", "--sync", str(extents.x + extents.width // 2),
                             str(extents.y + extents.height // 2), "click", "1")

    def key(self, *keys):
        self.desktop.xdotool("key", "--delay", "20", *keys)

    def type_into(self, name, text):
        self.click(name)
        wait_for(f"{name} to have the focus",
                 lambda: self.has_state(self.control(name), "FOCUSED"))
        self.key("ctrl+a", "BackSpace")
        if text:
            self.desktop.xdotool("type", "--delay", "20", text)
        wait_for(f"{name} to show {text!r}", lambda: self.text(name) == text)

    def press_as_a_screen_reader(self, name):
        """The button's press action, as a screen reader does it: no mouse, no keyboard."""
        control = self.control(name)
        names = [Atspi.Action.get_action_name(control, i)
                 for i in range(Atspi.Action.get_n_actions(control))]
        presses = [i for i, action in enumerate(names) if action.lower() == "press"]
        check(presses, f"{name} has no press action: {names}")
        Atspi.Action.do_action(control, presses[0])

    def settled(self):
        """Returns once the program has answered a question from its event loop, which it
        does only after what was queued there before: whatever a click or a press started
        before now has happened, or begun and shown its box, by the time this returns."""
        self.window.get_child_count()

    def said(self):
        """What it has written to standard error, line by line."""
        return self.log().splitlines()

    # Message boxes.

    def box(self):
        """The message box in front of the window, once it has the keyboard."""
        box = wait_for("a message box", lambda: self.top_level("alert", "quarnel_test"))
        wait_for("the box to have the keyboard", lambda: self.has_state(box, "ACTIVE"))
        return box

    def box_labels(self, box):
        return [c.get_name() for c in self.children(box)
                if c.get_role_name() == "label" and c.get_name()]

    def box_text(self, box):
        labels = self.box_labels(box)
        expect_equal("text labels in the box", len(labels), 1)
        return labels[0]

    def boxes_showing(self, text):
        return [box for box in self.children(self.app)
                if box.get_role_name() == "alert" and self.has_state(box, "SHOWING")
                and text in self.box_labels(box)]

    def expect_box(self, text):
        """Checks the box in front of the window and closes it with Enter."""
        expect_equal("the box's text", self.box_text(self.box()), text)
        self.key("Return")
        wait_for("the box to close", lambda: not self.boxes_showing(text))

    # How it ends.

    def close_window(self):
        wait_for("Form1 to have the keyboard", lambda: self.has_state(self.window, "ACTIVE"))
        self.key("alt+F4")

    def exit_status(self):
        try:
            return self.process.wait(STEP_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failed("quarnel_test did not end") from None

    def loaded(self, file_name):
        """The paths of the loaded files called `file_name`."""
        with open(f"/proc/{self.process.pid}/maps") as maps:
            paths = {line.split(maxsplit=5)[-1].strip() for line in maps if "/" in line}
        return sorted(p for p in paths if os.path.basename(p) == file_name)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def icon_images(desktop, window):
    """The window's icon images as the window manager reads them: {(w, h): [ARGB...]}."""
    data = window.get_full_property(desktop.atom("_NET_WM_ICON"), 0)
    check(data is not None, "Form1 has no icon for the title bar")
    values, images = list(data.value), {}
    while values:
        width, height = values[0], values[1]
        images[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return images


def check_title_bar(desktop, program):
    def pid(window):
        value = window.get_full_property(desktop.atom("_NET_WM_PID"), 0)
        return value.value[0] if value else None

    windows = [w for w in desktop.client_windows() if pid(w) == program.process.pid]
    expect_equal("quarnel_test's windows", len(windows), 1)
    title = windows[0].get_full_property(desktop.atom("_NET_WM_NAME"), 0).value
    expect_equal("the title bar", title.decode() if isinstance(title, bytes) else title,
                 "Form1")
    images = icon_images(desktop, windows[0])
    check({(16, 16), (32, 32)} <= set(images), f"icon sizes: {sorted(images)}")
    for size in [(16, 16), (32, 32)]:
        pixels = images[size]
        strays = {p for p in pixels if p >> 24 != 0 and p not in SIXTEEN_COLOURS}
        check(not strays, f"{size} icon has colours outside the sixteen: {strays}")
        check(0xFF00FFFF in pixels and 0xFFFFFFFF in pixels,
              f"the {size} icon shows no cyan title bar on a white window")


def wait_for_results(program, what, names, expected):
    """Waits for the controls to show what a command writes; a box instead fails at once."""
    def arrived():
        box = program.top_level("alert", "quarnel_test")
        check(box is None, f"{what}: a box came instead: {box and program.box_text(box)!r}")
        return program.texts(names) == expected

    wait_for(what, arrived)


def round_of_all_three(desktop, program):
    check_title_bar(desktop, program)
    expect_equal("focus at start", program.focused(), CONTROLS["Command1"])
    expect_equal("Text1", program.text("Text1"), "564512345")
    expect_equal("the byte table", program.texts(DECIMAL_CELLS + HEX_CELLS), ["Label1"] * 8)
    expect_equal("Text2, Label7, lblResult", program.texts(["Text2", "Label7", "lblResult"]),
                 ["", "", "Result"])
    split = ["89", "198", "165", "33", "59", "C6", "A5", "21", "564512345", "0x21A5C659"]
    outputs = DECIMAL_CELLS + HEX_CELLS + ["Text2", "Label7"]

    program.listen_to_new_texts()
    program.click("Command1")
    program.expect_box(PROMPT_COMMAND1)
    wait_for_results(program, "Command1's results", outputs, split)
    # A screen reader hears each result as it is written, byte by byte.
    heard = [(CONTROLS[name][1], text) for name, text in zip(
        [cell for row in range(4) for cell in (DECIMAL_CELLS[row], HEX_CELLS[row])]
        + ["Text2", "Label7"],
        ["89", "59", "198", "C6", "165", "A5", "33", "21", "564512345", "0x21A5C659"])]
    wait_for("the new texts to be announced", lambda: len(program.announced) >= len(heard))
    expect_equal("the new texts announced", program.announced, heard)
    expect_equal("the quarnel that was loaded", program.loaded("libquarnel.so"),
                 [os.path.join(program.libraries, "libquarnel.so")])

    program.type_into("Text2", "")
    program.click("Command2")
    program.expect_box(PROMPT_COMMAND2)
    wait_for_results(program, "Command2's results", outputs, split)
    expect_equal("the TLBINF32 that was loaded", program.loaded("libTLBINF32.so"),
                 [os.path.join(program.libraries, "libTLBINF32.so")])

    program.click("Command3")
    wait_for_results(program, "Command3's result", ["lblResult"], ["679013 (0xA5C65)"])

    # A second click explains nothing: the command would wait for a box before it wrote
    # Text2, so Text2 filling up without a box open shows that none came.
    program.type_into("Text2", "")
    program.click("Command1")
    came = wait_for("Command1 again", lambda: (
        "box" if program.top_level("alert", "quarnel_test") else
        "results" if program.text("Text2") == "564512345" else None))
    expect_equal("what the second click of Command1 brought", came, "results")

    expect_equal("Text1, txtStart, txtLength at the end",
                 program.texts(["Text1", "txtStart", "txtLength"]), ["564512345", "4", "20"])
    program.close_window()
    expect_equal("exit status after closing the window", program.exit_status(), 0)


def unreadable_text1(desktop, program):
    program.type_into("Text1", "12abc")
    program.click("Command1")
    program.expect_box(PROMPT_COMMAND1)
    report = program.box()
    expect_equal("the report", program.box_text(report),
                 'Not a number\n\nThe text "12abc" in Text1 ("Long") cannot be read as a '
                 "number." + REPORT_END)
    expect_equal("the byte table behind the report",
                 program.texts(DECIMAL_CELLS + HEX_CELLS + ["Text2", "Label7"]),
                 ["Label1"] * 8 + ["", ""])
    program.key("Return")
    expect_equal("exit status after the report", program.exit_status(), 1)


def copy_the_report(desktop, program):
    """A developer selects part of the report with the mouse and presses Ctrl+C: the whole
    report is on the clipboard, as plain text."""
    program.type_into("Text1", "12abc")
    program.click("Command1")
    program.expect_box(PROMPT_COMMAND1)
    box = program.box()
    report = program.box_text(box)
    label = [c for c in program.children(box) if c.get_role_name() == "label"
             and c.get_name() == report][0]
    extents = label.get_extents(Atspi.CoordType.SCREEN)
    top = extents.y + 5
    desktop.xdotool("mousemove", "--sync", str(extents.x + 2), str(top), "mousedown", "1")
    desktop.xdotool("mousemove", "--sync", str(extents.x + extents.width // 3), str(top),
                    "mouseup", "1")
    # Until the drag has reached the program, the selection is still what Ctrl+A selected
    # in Text1.
    selections = []

    def a_part_of_the_report():
        selections.append(desktop.clipboard("PRIMARY"))
        selected = selections[-1]
        return selected and report.startswith(selected) and len(selected) < len(report)

    try:
        wait_for("a part of the report to be selected", a_part_of_the_report)
    except Failed:
        raise Failed(f"selected with the mouse: {selections[-1]!r}") from None
    program.key("ctrl+c")
    wait_for("the whole report on the clipboard", lambda: desktop.clipboard() == report)
    program.key("Return")
    expect_equal("exit status after the report", program.exit_status(), 1)


def missing_library(desktop, program):
    program.click("Command1")
    program.expect_box(PROMPT_COMMAND1)
    text = program.box_text(program.box())
    check(text.startswith("Library cannot be loaded\n\nThe library libquarnel.so could not be "
                          "loaded.") and text.endswith(REPORT_END), f"the report: {text!r}")
    expect_equal("the byte table behind the report",
                 program.texts(DECIMAL_CELLS + HEX_CELLS), ["Label1"] * 8)
    program.key("Return")
    expect_equal("exit status after the report", program.exit_status(), 1)


def tab_round(desktop, program):
    stops = ["Text1", "Text2", "Command2", "txtStart", "txtLength", "Command3", "Command1"]
    wait_for("Command1 to have the focus", lambda: program.focused() == CONTROLS["Command1"])
    visited = []
    for _ in stops:
        before = program.focused()
        program.key("Tab")
        visited.append(wait_for("the focus to move", lambda: (
            program.focused() if program.focused() not in (None, before) else None)))
    expect_equal("Tab's stops", visited, [CONTROLS[stop] for stop in stops])
    program.key("shift+Tab")
    wait_for("Shift+Tab back to Command3", lambda: program.focused() == CONTROLS["Command3"])
    program.close_window()
    expect_equal("exit status after closing the window", program.exit_status(), 0)


def clicks_while_a_box_is_open(desktop, program):
    """A screen reader presses the other buttons while Command1's box is open: modality does
    not stop accessibility actions, but a command never runs inside another."""
    program.click("Command1")
    box = program.box()
    expect_equal("the box's text", program.box_text(box), PROMPT_COMMAND1)
    pressed = ["Command2", "Command3", "Command1"]
    for name in pressed:
        program.press_as_a_screen_reader(name)
    # A press is an animated click: the button shows itself pressed for 100 ms, then lets go
    # and clicks. Once none is pressed, every click has been delivered.
    wait_for("the presses to end in clicks", lambda: not any(
        program.has_state(program.control(name), "PRESSED") for name in pressed))
    program.settled()
    expect_equal("boxes open after the presses",
                 [program.box_text(b) for b in program.children(program.app)
                  if b.get_role_name() == "alert" and program.has_state(b, "SHOWING")],
                 [PROMPT_COMMAND1])
    expect_equal("lblResult while the box is open", program.text("lblResult"), "Result")
    expect_equal("the byte table while the box is open",
                 program.texts(DECIMAL_CELLS), ["Label1"] * 4)
    expect_equal("TLBINF32 loaded while the box is open", program.loaded("libTLBINF32.so"), [])
    program.key("Return")
    wait_for_results(program, "Command1's results", DECIMAL_CELLS + ["Text2"],
                     ["89", "198", "165", "33", "564512345"])
    program.settled()
    check(program.top_level("alert", "quarnel_test") is None, "a box came after Command1")
    expect_equal("lblResult after Command1", program.text("lblResult"), "Result")
    expect_equal("TLBINF32 loaded after Command1", program.loaded("libTLBINF32.so"), [])
    # The press of a button with no box open still works.
    program.press_as_a_screen_reader("Command3")
    wait_for_results(program, "Command3's result", ["lblResult"], ["679013 (0xA5C65)"])
    program.close_window()
    expect_equal("exit status after closing the window", program.exit_status(), 0)


def crash_in_dword_from_bytes(desktop, program):
    """The window vanishes; standard error says which call of which file crashed it."""
    program.click("Command1")
    program.expect_box(PROMPT_COMMAND1)
    status = program.exit_status()
    expect_equal("exit status", status, -11)
    library = os.path.join(program.library_path, "libquarnel.so")
    said = program.said()
    for line in [f"quarnel_test: quarnel loaded from {library}",
                 f"quarnel_test: DwordFromBytes(89, 198, 165, 33) in {library} crashed: "
                 "signal 11 (Segmentation fault)"]:
        check(line in said, f"not said: {line!r}")


def exception_from_byte0(desktop, program):
    """An exception from the library is the library's failure, named, not the toolkit's."""
    library = os.path.join(program.library_path, "libquarnel.so")
    program.click("Command1")
    program.expect_box(PROMPT_COMMAND1)
    report = ("Library failure\n\nThe function Byte0 in the library " + library +
              " threw an exception: Byte0 cannot split 564512345\ufffd\ufffd[31m!" + REPORT_END)
    expect_equal("the report", program.box_text(program.box()), report)
    program.key("Return")
    expect_equal("exit status after the report", program.exit_status(), 1)
    said = program.said()
    expected = ["quarnel_test:" + (" " + line if line else "") for line in report.split("\n")]
    check(any(said[i:i + len(expected)] == expected for i in range(len(said))),
          f"the report is not on standard error: {said!r}")


def passed_over_build(desktop, program):
    """The user's 32-bit build comes first on the path; the window shows right results from
    the reference build beside the program, and standard error says so."""
    program.click("Command3")
    wait_for_results(program, "Command3's result", ["lblResult"], ["679013 (0xA5C65)"])
    said = program.said()
    for line in [
            "quarnel_test: quarnel loaded from " + os.path.join(program.libraries,
                                                                 "libquarnel.so"),
            "quarnel_test: passed over " + os.path.join(program.library_path, "libquarnel.so")
            + ": wrong ELF class: ELFCLASS32"]:
        check(line in said, f"not said: {line!r} in {said!r}")
    program.close_window()
    expect_equal("exit status after closing the window", program.exit_status(), 0)


def write_32_bit_library(folder):
    """An ELFCLASS32 header as a 32-bit build of libquarnel.so begins, padded to a real
    library's length."""
    header = struct.pack("<4sBBBBB7sHHIIIIIHHHHHH", b"\x7fELF", 1, 1, 1, 0, 0, bytes(7),
                         3, 3, 1, 0, 0, 0, 0, 52, 32, 0, 40, 0, 0)
    with open(os.path.join(folder, "libquarnel.so"), "wb") as file:
        file.write(header.ljust(4096, b"\0"))


SCENARIOS = {
    "clicks_while_a_box_is_open": clicks_while_a_box_is_open,
    "copy_the_report": copy_the_report,
    "crash_in_dword_from_bytes": crash_in_dword_from_bytes,
    "exception_from_byte0": exception_from_byte0,
    "passed_over_build": passed_over_build,
    "round": round_of_all_three,
    "unreadable_text1": unreadable_text1,
    "missing_library": missing_library,
    "tab_round": tab_round,
}


def install(cmake, build, prefix):
    # `cmake --install` records what it put where in the build folder's install_manifest.txt,
    # the list by which the user removes an install of their own: this one leaves it as it was.
    manifest = os.path.join(build, "install_manifest.txt")
    kept = None
    if os.path.exists(manifest):
        with open(manifest, "rb") as file:
            kept = file.read()
    try:
        subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
    finally:
        if kept is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            with open(manifest, "wb") as file:
                file.write(kept)
    for path in ["share/applications/quarnel_test.desktop",
                 "share/icons/hicolor/16x16/apps/quarnel_test.png",
                 "share/icons/hicolor/32x32/apps/quarnel_test.png",
                 "share/icons/hicolor/scalable/apps/quarnel_test.svg"]:
        check(os.path.isfile(os.path.join(prefix, path)), f"not installed: {path}")
    return (os.path.join(prefix, "bin", "quarnel_test"),
            os.path.realpath(os.path.join(prefix, "lib", "quarnel_test")))


def in_a_session_of_its_own():
    """Runs this script again inside its own session bus, with its own runtime folder."""
    with tempfile.TemporaryDirectory(prefix="quarnel_test-runtime-") as runtime:
        environment = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        for outside in ["DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "LD_LIBRARY_PATH"]:
            environment.pop(outside, None)
        return subprocess.run(["dbus-run-session", "--", sys.executable, __file__,
                               *sys.argv[1:], "--in-session"], env=environment).returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=SCENARIOS)
    parser.add_argument("program")
    parser.add_argument("--install-with", metavar="CMAKE")
    parser.add_argument("--library-path", metavar="FOLDER")
    parser.add_argument("--in-session", action="store_true", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if not arguments.in_session:
        return in_a_session_of_its_own()

    with tempfile.TemporaryDirectory(prefix="quarnel_test-window-") as folder:
        program_path = os.path.realpath(arguments.program)
        libraries = os.path.dirname(program_path)
        if arguments.install_with:
            program_path, libraries = install(arguments.install_with,
                                              os.path.dirname(libraries),
                                              os.path.join(folder, "installed"))
        if arguments.scenario == "missing_library":
            # The program alone, with no library beside it for its RUNPATH to find.
            alone = os.path.join(folder, "alone")
            os.makedirs(alone)
            program_path = shutil.copy(program_path, alone)

        library_path = arguments.library_path
        if arguments.scenario == "passed_over_build":
            library_path = os.path.join(folder, "m32")
            os.makedirs(library_path)
            write_32_bit_library(library_path)

        with Desktop(folder) as desktop:
            program = None
            try:
                program = Program(desktop, program_path, libraries, library_path)
                SCENARIOS[arguments.scenario](desktop, program)
            except Failed as failure:
                said = program.log() if program else ""
                print(f"FAILED: {failure}\n--- quarnel_test said:\n{said}", file=sys.stderr)
                return 1
            finally:
                if program:
                    program.kill()
    print(f"passed: {arguments.scenario}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
