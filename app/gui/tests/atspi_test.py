#!/usr/bin/python3
"""The Qt dialog as a screen reader meets it: over AT-SPI, on an X server and
a session bus of the test's own.

    atspi_test.py DIALOG

Starts Xvfb on a free display and a D-Bus session bus (which starts the AT-SPI
bus when asked), starts the dialog there with Qt's accessibility on, and reads
its tree through pyatspi: the two "Aceptar" say which way they transfer, every
button has a name and a description, each panel is named by its title.
Exits 77 (skipped) without Xvfb, dbus-daemon or pyatspi.
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

EXPORT = "Aceptar: transformar datos desde PLADUNA hacia Horvalen"
IMPORT = "Aceptar: transformar datos desde Horvalen hacia PLADUNA"
PATIENCE = 60  # seconds; a sanitizer build starts slowly


def free_display():
    n = 140
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return f":{n}"


def wait_for(ready, what):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        found = ready()
        if found:
            return found
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


class Accessibility(unittest.TestCase):
    dialog = None

    @classmethod
    def setUpClass(cls):
        cls.started = []
        display = free_display()
        cls.started.append(subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24",
                                             "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL))
        wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"), "Xvfb")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, text=True)
        cls.started.append(bus)
        address = bus.stdout.readline().strip()
        cls.htemp = tempfile.mkdtemp(prefix="thp-atspi-")
        environment = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=address,
                           QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           QT_ACCESSIBILITY="1", TRANSHORVAL_HTEMP=cls.htemp)
        environment.pop("WAYLAND_DISPLAY", None)
        os.environ.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=address)
        import pyatspi  # reads the session bus's address when loaded
        cls.pyatspi = pyatspi
        cls.started.append(subprocess.Popen([cls.dialog], env=environment))
        cls.app = wait_for(cls.application, "the dialog on the AT-SPI bus")
        cls.nodes = wait_for(cls.everything, "the dialog's controls")

    @classmethod
    def tearDownClass(cls):
        for process in reversed(cls.started):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(cls.htemp, ignore_errors=True)

    @classmethod
    def application(cls):
        desktop = cls.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and "TransHorvalPladuna" in (app.name or ""):
                return app
        return None

    @classmethod
    def everything(cls):
        """(role name, name, description, parent's name) of every node; None
        until both buttons are there."""
        nodes = []

        def walk(node, parent):
            for child in node:
                if child is None:
                    continue
                nodes.append((child.getRoleName(), child.name, child.description, parent))
                walk(child, child.name)

        walk(cls.app, cls.app.name)
        names = {n[1] for n in nodes}
        return nodes if EXPORT in names and IMPORT in names else None

    def by_name(self, name):
        found = [n for n in self.nodes if n[1] == name]
        self.assertTrue(found, f"nothing named «{name}»: {self.nodes}")
        return found[0]

    def test_the_two_buttons_say_which_way_they_transfer(self):
        for name in (EXPORT, IMPORT):
            role, _, description, _ = self.by_name(name)
            self.assertEqual(role, "push button")
            self.assertTrue(description)

    def test_every_button_has_a_name_and_a_description(self):
        buttons = [n for n in self.nodes if n[0] == "push button"]
        self.assertEqual(len(buttons), 4, buttons)
        for role, name, description, _ in buttons:
            self.assertTrue(name and description, (name, description))
        self.assertEqual(sorted(n[1] for n in buttons), sorted([EXPORT, IMPORT, "F1 Ayuda", "Salir"]))

    def test_each_panel_is_named_by_its_title(self):
        for button, title in ((EXPORT, "Transformar datos desde PLADUNA hacia Horvalen"),
                              (IMPORT, "Transformar datos desde Horvalen hacia PLADUNA")):
            self.assertEqual(self.by_name(button)[3], title, "the button's panel")
            labels = [n for n in self.nodes if n[0] == "label" and n[3] == title]
            self.assertEqual([n[1] for n in labels], [title])


if __name__ == "__main__":
    missing = [tool for tool in ("Xvfb", "dbus-daemon") if shutil.which(tool) is None]
    if importlib.util.find_spec("pyatspi") is None:  # not imported: it would take no bus
        missing.append("pyatspi (python3-pyatspi)")
    if missing:
        print("SKIPPED: " + ", ".join(missing) + " missing")
        sys.exit(77)
    Accessibility.dialog = os.path.abspath(sys.argv.pop(1))
    unittest.main()
