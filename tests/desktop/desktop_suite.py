#!/usr/bin/python3
"""What only a real X server shows: the program run on Xvfb under a real window manager
(openbox), with a D-Bus session bus and the accessibility bus (AT-SPI), read back from the X
server and driven as a person (XTEST) and a screen reader (AT-SPI) would.

Usage: desktop_suite.py PROGRAM_DIR EMPTY_DB_MAKER
PROGRAM_DIR is the laid-out program directory of a build: the executable `pipora` and its icons
are copied into a temporary folder (nothing of the directory changes, and data a person keeps
there is not used); EMPTY_DB_MAKER is the build's tool make_empty_db, which writes the empty
database beside the copy.

The suite starts its own Xvfb on a free display, a session bus, openbox and the accessibility
bus, and ends them all, whatever happens. Every wait is bounded; no time is asserted. It ends
with the line "N passed, N failed" and a non-zero status on any failure.
"""

import configparser
import os
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback

APP_TITLE = "ピポラ帳\u3000Ver2.00"
VIEW_TITLE = APP_TITLE + "\u3000～\u3000画像原寸表示\u3000～"
ABOUT_TITLE = APP_TITLE + "のバージョン情報"
PREFERENCES_TITLE = APP_TITLE + "\u3000～\u3000設\u3000定\u3000～"

PICTURE = (300, 200)  # the photo's own size, in pixels
TWIPS_PER_PIXEL = 15  # Xvfb is started at 96 DPI


def twips_to_px(twips):
    # As the program's Twips::toPx: rounded to the nearest pixel.
    return int(twips / TWIPS_PER_PIXEL + 0.5)


def log(text=""):
    print(text, flush=True)


class Failure(Exception):
    """A check that did not hold; its text says what was expected and what was found."""


def wait_until(what, predicate, timeout=20.0, interval=0.05):
    """Polls until predicate() gives a true value and returns it; fails after `timeout`
    seconds with a text naming what was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"gave up waiting ({timeout:.0f} s) for {what}")
        time.sleep(interval)


def need(path, package):
    if not (shutil.which(path) or os.path.exists(path)):
        raise SystemExit(f"desktop suite: {path} is missing (Debian package {package}); "
                         "run scripts/setup-deps")


# ---------------------------------------------------------------------------------------------
# The session: Xvfb, a session bus, openbox, the accessibility bus.


class Session:
    def __init__(self, root):
        self.root = root
        self.processes = []  # (name, Popen), ended in reverse order
        self.env = None
        self.display = None

    def start(self):
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "run")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "AT_SPI", "QT_", "WAYLAND"))
               and k not in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "DESKTOP_SESSION")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=runtime,
                   LANG="C.UTF-8")
        self.env = env

        # Xvfb picks a free display itself and writes its number to a pipe.
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-dpi", "96",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), env=env, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.root, "xvfb.log"), "w"), start_new_session=True)
        self.processes.append(("Xvfb", xvfb))
        os.close(write_fd)
        number = self._read_line(read_fd, 20, "Xvfb to name its display")
        self.display = ":" + number
        env["DISPLAY"] = self.display
        log(f"# Xvfb on display {self.display}")

        # The session bus; the accessibility bus is started on it by activation.
        read_fd, write_fd = os.pipe()
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", f"--print-address={write_fd}"],
            pass_fds=(write_fd,), env=env, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.root, "dbus.log"), "w"), start_new_session=True)
        self.processes.append(("dbus-daemon", bus))
        os.close(write_fd)
        env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(read_fd, 20, "the session bus")

        os.environ.update(env)
        for key in list(os.environ):
            if key not in env:
                del os.environ[key]

        from Xlib import display as xdisplay
        self.x = xdisplay.Display(self.display)
        self.xroot = self.x.screen().root

        wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                              stderr=open(os.path.join(self.root, "openbox.log"), "w"),
                              start_new_session=True)
        self.processes.append(("openbox", wm))
        wait_until("openbox to manage the screen (_NET_SUPPORTING_WM_CHECK on the root)",
                   lambda: self.root_property("_NET_SUPPORTING_WM_CHECK"))

        # The accessibility bus before the program starts, so that Qt finds it at once.
        address = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--reply-timeout=20000",
             "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=env, capture_output=True, text=True, timeout=30)
        if address.returncode != 0 or not address.stdout.strip():
            raise Failure("the accessibility bus (org.a11y.Bus, at-spi2-core) did not start: "
                          + address.stderr.strip())
        self.a11y_address = address.stdout.strip()
        log(f"# accessibility bus at {self.a11y_address}")

    def _read_line(self, fd, timeout, what):
        import select
        data = b""
        deadline = time.monotonic() + timeout
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                os.close(fd)
                raise Failure(f"gave up waiting ({timeout} s) for {what}")
            chunk = os.read(fd, 256)
            if not chunk:
                break
            data += chunk
        os.close(fd)
        if not data.strip():
            raise Failure(f"{what}: nothing was said")
        return data.decode().strip()

    def root_property(self, name):
        prop = self.xroot.get_full_property(self.x.intern_atom(name), 0)
        return prop.value if prop else None

    def stop(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                # Each was started in a process group of its own; the bus's group also holds
                # what it started by activation (the accessibility bus and its registry).
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait(timeout=10)
            else:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except (ProcessLookupError, PermissionError):
                    pass


# ---------------------------------------------------------------------------------------------
# Reading the X server.


class Screen:
    def __init__(self, session):
        from Xlib import X, Xatom
        self.X, self.Xatom = X, Xatom
        self.d = session.x
        self.root = session.xroot
        self.atom = self.d.intern_atom
        self.width = self.d.screen().width_in_pixels
        self.height = self.d.screen().height_in_pixels

    def title(self, window):
        try:
            prop = window.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
        except Exception:
            return None
        if prop is None:
            return None
        value = prop.value
        return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)

    def clients(self):
        """Every window that carries a title, under the root or inside a manager's frame."""
        found = []

        def walk(window, depth):
            try:
                children = window.query_tree().children
            except Exception:
                return
            for child in children:
                title = self.title(child)
                if title is not None:
                    found.append((child, title))
                elif depth < 3:
                    walk(child, depth + 1)

        walk(self.root, 0)
        return found

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == self.X.IsViewable
        except Exception:
            return False

    def find(self, title):
        for window, t in self.clients():
            if t == title and self.viewable(window):
                return window
        return None

    def extents(self, window):
        prop = window.get_full_property(self.atom("_NET_FRAME_EXTENTS"), self.Xatom.CARDINAL)
        if prop is None or len(prop.value) != 4:
            return None
        return tuple(int(v) for v in prop.value)  # left, right, top, bottom

    def frame_window(self, window):
        """The manager's frame around a client: its ancestor that is a child of the root."""
        current = window
        while True:
            parent = current.query_tree().parent
            if parent.id == self.root.id:
                return current
            current = parent

    def outer(self, window):
        """The window's outer rectangle (x, y, width, height), frame included, as the X
        server has it: the client's place on the root widened by _NET_FRAME_EXTENTS. It is
        checked against the manager's frame window itself, so that both agree."""
        extents = self.extents(window)
        if extents is None:
            raise Failure(f"window {window.id:#x} has no _NET_FRAME_EXTENTS: not framed")
        left, right, top, bottom = extents
        g = window.get_geometry()
        pos = window.translate_coords(self.root, 0, 0)
        x, y = -pos.x, -pos.y
        rect = (x - left, y - top, g.width + left + right, g.height + top + bottom)
        frame = self.frame_window(window)
        fg = frame.get_geometry()
        frame_rect = (fg.x, fg.y, fg.width + 2 * fg.border_width,
                      fg.height + 2 * fg.border_width)
        if frame.id != window.id and frame_rect != rect:
            raise Failure(f"the frame window {frame.id:#x} stands at {fmt(frame_rect)} but the "
                          f"client with its _NET_FRAME_EXTENTS {extents} makes {fmt(rect)}")
        return rect

    def settled_outer(self, window, quiet=0.4, timeout=10.0):
        """The outer rectangle once it has stopped changing for `quiet` seconds."""
        last, since = None, time.monotonic()
        deadline = time.monotonic() + timeout
        while True:
            try:
                now = self.outer(window)
            except Failure:
                now = None
            if now != last:
                last, since = now, time.monotonic()
            elif now is not None and time.monotonic() - since >= quiet:
                return now
            if time.monotonic() > deadline:
                raise Failure(f"the window {window.id:#x} did not settle in {timeout:.0f} s "
                              f"(last seen at {fmt(last) if last else 'no frame'})")
            time.sleep(0.05)

    def new_popup(self, before):
        """A pop-up (a window the manager does not frame) shown since `before` was taken."""
        for window in self.root.query_tree().children:
            if window.id in before or not self.viewable(window):
                continue
            if window.get_attributes().override_redirect:
                return window
        return None

    # Input through XTEST, as a person's mouse and keyboard.
    def move_pointer(self, x, y):
        from Xlib.ext import xtest
        xtest.fake_input(self.d, self.X.MotionNotify, x=int(x), y=int(y))
        self.d.sync()
        time.sleep(0.05)

    def click(self, x, y, button=1):
        from Xlib.ext import xtest
        xtest.fake_input(self.d, self.X.MotionNotify, x=int(x), y=int(y))
        self.d.sync()
        time.sleep(0.05)
        xtest.fake_input(self.d, self.X.ButtonPress, button)
        self.d.sync()
        time.sleep(0.05)
        xtest.fake_input(self.d, self.X.ButtonRelease, button)
        self.d.sync()

    def key(self, name):
        from Xlib import XK
        from Xlib.ext import xtest
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        if not code:
            raise Failure(f"the X server has no key for {name}")
        xtest.fake_input(self.d, self.X.KeyPress, code)
        self.d.sync()
        time.sleep(0.03)
        xtest.fake_input(self.d, self.X.KeyRelease, code)
        self.d.sync()
        time.sleep(0.03)

    def close_window(self, window):
        """The close box: asks the manager to close the window (_NET_CLOSE_WINDOW)."""
        from Xlib.protocol import event
        message = event.ClientMessage(window=window, client_type=self.atom("_NET_CLOSE_WINDOW"),
                                      data=(32, [int(time.time()) & 0xFFFFFFFF, 2, 0, 0, 0]))
        mask = self.X.SubstructureRedirectMask | self.X.SubstructureNotifyMask
        self.root.send_event(message, event_mask=mask)
        self.d.sync()


class FrameWatch:
    """Records, from a connection of its own, where the manager's frames (the children of the
    root) were when they were mapped and every move or resize after it: a window placed only
    after it appeared is seen to jump."""

    def __init__(self, session):
        from Xlib import X, display as xdisplay
        self.X = X
        self.d = xdisplay.Display(session.display)
        self.d.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        self.geometry = {}
        self.mapped = {}  # frame id -> geometry when mapped
        self.after = {}  # frame id -> geometries after it was mapped
        self.reparented = {}  # client id -> frame id

    def drain(self):
        X = self.X
        while self.d.pending_events():
            e = self.d.next_event()
            if e.type in (X.CreateNotify, X.ConfigureNotify):
                w = e.window.id
                rect = (e.x, e.y, e.width + 2 * e.border_width, e.height + 2 * e.border_width)
                if w in self.mapped and rect != self.geometry.get(w):
                    self.after.setdefault(w, []).append(rect)
                self.geometry[w] = rect
            elif e.type == X.MapNotify:
                self.mapped.setdefault(e.window.id, self.geometry.get(e.window.id))
            elif e.type == X.ReparentNotify:
                self.reparented[e.window.id] = e.parent.id

    def history(self, frame_id):
        self.drain()
        return self.mapped.get(frame_id), self.after.get(frame_id, [])


def fmt(rect):
    x, y, w, h = rect
    return f"({x},{y}) {w}×{h}"


# ---------------------------------------------------------------------------------------------
# The accessibility bus.


class Accessibility:
    # Roles that only hold or lay out other objects: a screen reader does not stop on them.
    STRUCTURE = {"frame", "dialog", "window", "filler", "panel", "scroll pane", "viewport",
                 "scroll bar", "menu bar", "popup menu", "separator", "tool bar", "page tab list",
                 "redundant object", "unknown", "invalid", "application", "layered pane",
                 "root pane", "split pane"}

    def __init__(self, session):
        import pyatspi
        from gi.repository import Gio
        self.pyatspi = pyatspi
        pyatspi.setTimeout(5000, 20000)
        # Actions are sent without waiting for their answer: a button that opens a modal window
        # answers only once that window has closed.
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.bus = Gio.DBusConnection.new_for_address_sync(session.a11y_address, flags, None,
                                                           None)

    def application(self, pid):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None

    def window(self, app, title):
        for child in app:
            if child is not None and child.name == title:
                return child
        return None

    def showing(self, obj):
        return obj.getState().contains(self.pyatspi.STATE_SHOWING)

    def walk(self, obj, path=()):
        """Every showing object below obj, with the path of names that leads to it."""
        for child in obj:
            if child is None or not self.showing(child):
                continue
            step = child.getRoleName()
            if child.name:
                step += f" '{child.name}'"
            elif child.description:
                step += f" (described as '{child.description}')"
            yield child, path + (step,)
            yield from self.walk(child, path + (step,))

    def everything(self, obj):
        """Every object below obj, shown or not (a closed menu's items)."""
        for child in obj:
            if child is not None:
                yield child
                yield from self.everything(child)

    def find(self, obj, role, name=None, description=None):
        for child, _ in self.walk(obj):
            if (role is None or child.getRoleName() == role) and (name is None or child.name == name) and (
                    description is None or child.description == description):
                return child
        return None

    def extents(self, obj):
        e = obj.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def centre(self, obj):
        x, y, w, h = self.extents(obj)
        return x + w // 2, y + h // 2

    def unnamed(self, window):
        """The controls below a window that have neither a name nor a description."""
        silent = []
        for obj, path in self.walk(window):
            role = obj.getRoleName()
            if role in self.STRUCTURE:
                continue
            if not obj.name.strip() and not obj.description.strip():
                silent.append(f"{role} at {fmt(self.extents(obj))}, "
                              f"in {window.name} › {' › '.join(path[:-1]) or '(top)'}")
        return silent

    def press(self, obj, action="Press"):
        """Runs the object's action the way a screen reader does: org.a11y.atspi.Action."""
        from gi.repository import GLib
        names = obj.queryAction()
        index = next((i for i in range(names.nActions) if names.getName(i) == action), None)
        if index is None:
            raise Failure(f"{obj.getRoleName()} '{obj.name}' offers no action {action}: "
                          f"{[names.getName(i) for i in range(names.nActions)]}")
        self.bus.call(obj.app.bus_name, obj.path, "org.a11y.atspi.Action", "DoAction",
                      GLib.Variant("(i)", (index,)), None, 0, -1, None, None, None)
        self.bus.flush_sync(None)


# ---------------------------------------------------------------------------------------------
# The program.


def write_bmp(path, size, colour=(0, 200, 255)):
    width, height = size
    row = bytes(colour[::-1]) * width
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


class Program:
    def __init__(self, session, program_dir, empty_db_maker):
        self.session = session
        self.dir = os.path.join(session.root, "program")
        os.makedirs(self.dir)
        for name in os.listdir(program_dir):
            if name == "pipora" or name.lower().endswith(".ico"):
                shutil.copy2(os.path.join(program_dir, name), self.dir)
        made = subprocess.run([empty_db_maker, os.path.join(self.dir, "Memora.mdb")],
                              env=dict(session.env, QT_QPA_PLATFORM="offscreen"),
                              capture_output=True, text=True, timeout=60)
        if made.returncode != 0:
            raise Failure(f"{empty_db_maker} could not write the empty database: "
                          + made.stderr.strip())
        self.photo = os.path.join(session.root, "photo.bmp")
        write_bmp(self.photo, PICTURE)
        db = sqlite3.connect(os.path.join(self.dir, "Memora.mdb"))
        db.execute("INSERT INTO TB_ContactPosition VALUES (1, 'ネット')")
        columns = ["ID", "NickName", "Sex", "ContactPositionCD", "Name", "Birthday", "ContactEtc",
                   "Furigana", "Tel", "PHS", "PB", "Handy", "Yubin", "Address", "MailAddress",
                   "MailAddress2", "HP", "HP2", "Bikou", "Image0", "Image1", "Image2",
                   "InsertTime", "LastUpdateTime"]
        values = {c: "" for c in columns}
        values.update(ID=1, NickName="たろう", Sex=1, ContactPositionCD=1, Image0=self.photo,
                      InsertTime="2026/01/01", LastUpdateTime="2026/01/01")
        db.execute(f"INSERT INTO TB_MstData ({','.join(columns)}) VALUES "
                   f"({','.join('?' * len(columns))})", [values[c] for c in columns])
        db.commit()
        db.close()
        self.log_path = os.path.join(session.root, "pipora.log")
        self.process = None

    def start(self):
        env = dict(self.session.env)
        env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1")
        # The sanitizers' own switches, when the build has them: leaks of the X and D-Bus
        # libraries are not this suite's subject (the headless tests check leaks).
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0"
        env["UBSAN_OPTIONS"] = os.environ.get("UBSAN_OPTIONS", "print_stacktrace=1")
        self.process = subprocess.Popen([os.path.join(self.dir, "pipora")], cwd=self.session.root,
                                        env=env, stdout=open(self.log_path, "w"),
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def settings_path(self):
        return os.path.join(self.session.env["XDG_CONFIG_HOME"], "PP.ini")

    def settings(self):
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str  # the store's keys keep their case
        parser.read(self.settings_path(), encoding="utf-8")
        return parser

    def write_settings(self, parser):
        os.makedirs(os.path.dirname(self.settings_path()), exist_ok=True)
        with open(self.settings_path(), "w", encoding="utf-8") as f:
            parser.write(f, space_around_delimiters=False)

    def log_tail(self, lines=30):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def stop(self):
        if self.running():
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=10)


# ---------------------------------------------------------------------------------------------
# The checks, in the order a person meets them; each leaves the program as the next expects.


class Suite:
    def __init__(self, session, program):
        self.session = session
        self.program = program
        self.screen = Screen(session)
        self.watch = FrameWatch(session)
        self.a11y = Accessibility(session)
        self.app = None
        self.main = None  # the main window's X window
        self.results = []

    def run(self, name, body):
        started = time.monotonic()
        try:
            body()
        except Failure as failure:
            self.results.append((name, False))
            log(f"FAIL  {name}\n      {str(failure).replace(chr(10), chr(10) + '      ')}")
            if not self.program.running():
                log("      the program is no longer running; its last output:\n"
                    + self.program.log_tail())
            return False
        except Exception:
            self.results.append((name, False))
            log(f"FAIL  {name}: the check itself broke\n{traceback.format_exc()}")
            return False
        self.results.append((name, True))
        log(f"PASS  {name} ({time.monotonic() - started:.1f} s)")
        return True

    def not_run(self, name, reason):
        self.results.append((name, False))
        log(f"FAIL  {name}\n      not run: {reason}")

    # -- the main window ------------------------------------------------------------------

    def first_start(self):
        self.program.start()
        self.main = wait_until(f"the main window '{APP_TITLE}' to be shown",
                               lambda: self.program.running() and self.screen.find(APP_TITLE)
                               or (not self.program.running() and self._ended()), timeout=60)
        rect = self.screen.settled_outer(self.main)
        if rect[:2] != (0, 0):
            raise Failure("a first start (no settings) must put the main window's outer top "
                          f"left corner, frame included, at (0,0) of the screen; the X server "
                          f"has its frame at {fmt(rect)} (client window {self.main.id:#x}, "
                          f"_NET_FRAME_EXTENTS {self.screen.extents(self.main)})")
        self.app = wait_until("the program on the accessibility bus",
                              lambda: self.a11y.application(self.program.process.pid))
        log(f"      main window frame {fmt(rect)}")

    def _ended(self):
        raise Failure("the program ended before showing its main window; its output:\n"
                      + self.program.log_tail())

    def main_window_a11y(self):
        return wait_until("the main window on the accessibility bus",
                          lambda: self.a11y.window(self.app, APP_TITLE))

    # -- the enlarged photo ---------------------------------------------------------------

    def enlarged_photo(self):
        window = self.main_window_a11y()
        # A person clicks the row, then the first photo of the card.
        row = wait_until("the row 'たろう' in the list of people",
                         lambda: self.a11y.find(window, "list item", "たろう"))
        self.screen.click(*self.a11y.centre(row))
        photo = wait_until("the card's first photo (its accessible name 写真１)",
                           lambda: self.a11y.find(window, None, "写真１"))
        wait_until("the card to show the person (ニックネーム たろう)",
                   lambda: self.a11y.find(window, "label", "たろう"), timeout=10)
        self.watch.drain()
        self.screen.click(*self.a11y.centre(photo))
        view = wait_until(f"the enlarged photo window '{VIEW_TITLE}'",
                          lambda: self.screen.find(VIEW_TITLE))
        rect = self.screen.settled_outer(view)
        expected = (0, 0, PICTURE[0] + twips_to_px(200), PICTURE[1] + twips_to_px(400))
        problems = []
        if rect != expected:
            problems.append(
                f"The window's outer edges, frame and title bar included, belong at "
                f"the top left corner and the picture's {PICTURE[0]}×{PICTURE[1]} + 200×400 "
                f"twips: {fmt(expected)}; the X server has {fmt(rect)} (_NET_FRAME_EXTENTS "
                f"left, right, top, bottom {self.screen.extents(view)})")
        frame = self.screen.frame_window(view)
        mapped, moves = self.watch.history(frame.id)
        if mapped is not None and (mapped != rect or moves):
            problems.append(
                f"the window must appear where it stays: its frame was mapped at {fmt(mapped)}"
                + (" then moved or resized to " + ", ".join(fmt(m) for m in moves)
                   if moves else ""))
        # A click on the picture closes it (wherever the window stands).
        pos = view.translate_coords(self.screen.root, 0, 0)
        self.screen.click(-pos.x + twips_to_px(45) + PICTURE[0] // 2, -pos.y + PICTURE[1] // 2)
        wait_until("the enlarged photo to close on a click on the picture",
                   lambda: self.screen.find(VIEW_TITLE) is None, timeout=10)
        if problems:
            raise Failure("\n".join(problems))
        log(f"      enlarged photo frame {fmt(rect)}, mapped there")

    # -- a dialog centred over the main window --------------------------------------------

    def about_from_menu(self):
        window = self.main_window_a11y()
        item = wait_until("the menu bar's item About",
                          lambda: self.a11y.find(window, "menu item", "About"))
        self.a11y.press(item)
        problem = self.centred(ABOUT_TITLE, "About window (Frm_About, opened through AT-SPI)")
        about = wait_until("the About window on the accessibility bus",
                           lambda: self.a11y.window(self.app, ABOUT_TITLE))
        ok = self.a11y.find(about, "push button", "OK")
        if ok is None:
            raise Failure("the About window has no button named OK on the accessibility bus")
        self.a11y.press(ok)
        wait_until("the About window to close on its OK button (pressed through AT-SPI)",
                   lambda: self.screen.find(ABOUT_TITLE) is None, timeout=10)
        if problem:
            raise Failure(problem)

    def preferences_from_menu(self):
        # The preferences window centres itself once more while it is being shown: Qt then
        # places it by its inner corner, unlike a window placed before it exists.
        window = self.main_window_a11y()
        menu = wait_until("the menu bar's item 設定",
                          lambda: self.a11y.find(window, "menu item", "設定"))
        item = next((o for o in self.a11y.everything(menu) if o.name == "システム設定"), None)
        if item is None:
            raise Failure("the menu 設定 has no item システム設定 on the accessibility bus")
        self.a11y.press(item)
        problem = self.centred(PREFERENCES_TITLE, "preferences window (Frm_Set, opened through AT-SPI)")
        dialog = wait_until("the preferences window on the accessibility bus",
                            lambda: self.a11y.window(self.app, PREFERENCES_TITLE))
        self.a11y.press(self.a11y.find(dialog, "push button", "Cancel"))
        # The window's own filling counts as a change, so Cancel asks first.
        question = wait_until("Cancel's question (a box captioned with the title)",
                              lambda: next((c for c in self.app if c is not None
                                            and c.name == APP_TITLE
                                            and c.getRoleName() != "frame"), None), timeout=10)
        yes = next((o for o, _ in self.a11y.walk(question)
                    if o.getRoleName() == "push button" and o.name.startswith("はい")), None)
        if yes is None:
            raise Failure("the question has no button はい on the accessibility bus")
        self.a11y.press(yes)
        wait_until("the preferences window to close",
                   lambda: self.screen.find(PREFERENCES_TITLE) is None, timeout=10)
        if problem:
            raise Failure(problem)

    def centred(self, title, what):
        shown = wait_until(f"the {what} '{title}'", lambda: self.screen.find(title))
        dialog = self.screen.settled_outer(shown)
        main = self.screen.settled_outer(self.main)
        centre = lambda r: (r[0] + r[2] / 2, r[1] + r[3] / 2)  # noqa: E731
        (mx, my), (dx, dy) = centre(main), centre(dialog)
        log(f"      {what}: frame {fmt(dialog)} over the main window's frame {fmt(main)}")
        if abs(mx - dx) > 1 or abs(my - dy) > 1:
            return (
                f"the {what} must have its frame centred over the main window's frame "
                f"(± 1 px): the main window's frame {fmt(main)} has its centre at "
                f"({mx:g},{my:g}), the dialog's frame {fmt(dialog)} at ({dx:g},{dy:g}): "
                f"{dx - mx:+g} px across, {dy - my:+g} px down")
        return None

    # -- names for a screen reader ----------------------------------------------------------

    def main_window_named(self):
        silent = self.a11y.unnamed(self.main_window_a11y())
        if silent:
            raise Failure("controls of the main window with neither an accessible name nor a "
                          "description:\n" + "\n".join(silent))

    def editor_named(self):
        window = self.main_window_a11y()
        people = wait_until("the list of people (the list that holds たろう)",
                            lambda: next((o for o, _ in self.a11y.walk(window)
                                          if o.getRoleName() == "list"
                                          and self.a11y.find(o, "list item", "たろう")), None))
        before = {w.id for w in self.screen.root.query_tree().children} | {
            w.id for w, _ in self.screen.clients()}
        x, y, w, h = self.a11y.extents(people)
        # A right click on the list, below its rows, opens the pop-up menu Mnu_Data; its first
        # item is 追加. (Qt leaves pop-up menus out of the accessibility tree, so the menu is
        # worked by its keys, as a person may.)
        self.screen.click(x + w // 2, y + h - 10, button=3)
        wait_until("the pop-up menu Mnu_Data to open on a right click on the list",
                   lambda: self.screen.new_popup(before))
        # The pointer leaves the menu, so that no item is under it: Down then goes to the first.
        self.screen.move_pointer(self.screen.width - 1, self.screen.height - 1)
        self.screen.key("Down")
        self.screen.key("Return")
        editor = wait_until("the editor (Frm_R) to open from 追加",
                            lambda: self._new_dialog(before))
        if "新規追加" not in editor[1]:
            raise Failure(f"追加 must open the editor in add mode (caption … 新規追加 …); the "
                          f"window that opened is '{editor[1]}'")
        editor_a11y = wait_until(f"the editor '{editor[1]}' on the accessibility bus",
                                 lambda: self.a11y.window(self.app, editor[1]))
        silent = self.a11y.unnamed(editor_a11y)
        cancel = self.a11y.find(editor_a11y, "push button", "Cancel")
        if cancel is None:
            raise Failure("the editor has no button named Cancel on the accessibility bus")
        self.a11y.press(cancel)
        wait_until("the editor to close on Cancel (nothing typed: no question)",
                   lambda: not self.screen.viewable(editor[0]), timeout=10)
        if silent:
            raise Failure("controls of the editor with neither an accessible name nor a "
                          "description:\n" + "\n".join(silent))

    def exchange_windows_named(self):
        # The import, the vCard export and the sync account, each opened from the menu 設定
        # through AT-SPI as a screen reader opens them, then closed by its キャンセル button the
        # same way.
        for item_name, title in (("vCard・CSVの取り込み...", "vCard・CSVの取り込み"),
                                 ("vCardの書き出し...", "vCardの書き出し"),
                                 ("同期の設定...", "同期の設定")):
            window = self.main_window_a11y()
            menu = wait_until("the menu bar's item 設定",
                              lambda: self.a11y.find(window, "menu item", "設定"))
            item = next((o for o in self.a11y.everything(menu) if o.name == item_name), None)
            if item is None:
                raise Failure(f"the menu 設定 has no item {item_name} on the accessibility bus")
            self.a11y.press(item)
            dialog = wait_until(f"the window '{title}' on the accessibility bus",
                                lambda: self.a11y.window(self.app, title))
            silent = self.a11y.unnamed(dialog)
            cancel = self.a11y.find(dialog, "push button", "キャンセル")
            if cancel is None:
                raise Failure(f"the window '{title}' has no button キャンセル on the bus")
            self.a11y.press(cancel)
            wait_until(f"the window '{title}' to close on キャンセル",
                       lambda: self.screen.find(title) is None, timeout=10)
            if silent:
                raise Failure(f"controls of the window '{title}' with neither an accessible "
                              "name nor a description:\n" + "\n".join(silent))

    def _app_dialog(self, title):
        """A window of the program with that title other than the main window (a message or
        input box carries the program's title too)."""
        for child in self.app:
            if child is not None and child.name == title and child.getRoleName() != "frame" \
                    and self.a11y.showing(child):
                return child
        return None

    def sync_progress_cancel(self):
        # 同期する through AT-SPI against a server that takes the connection and never answers:
        # the password asked and typed on the keyboard, the progress window with every control
        # named, and its キャンセル pressed through AT-SPI stops the sync and says so.
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        held = []
        stop = threading.Event()

        def hold():
            listener.settimeout(0.2)
            while not stop.is_set():
                try:
                    held.append(listener.accept()[0])
                except OSError:
                    continue
        thread = threading.Thread(target=hold, daemon=True)
        thread.start()
        port = listener.getsockname()[1]
        had_settings = os.path.exists(self.program.settings_path())
        settings = self.program.settings()
        settings["Sync"] = {"Server": f"http://127.0.0.1:{port}/", "User": "anna",
                            "Book": f"http://127.0.0.1:{port}/anna/book/", "BookName": "book",
                            "Sex": "1", "Place": "", "Minutes": "0", "AtStart": "0",
                            "Fingerprint": ""}
        self.program.write_settings(settings)
        try:
            window = self.main_window_a11y()
            menu = wait_until("the menu bar's item 設定",
                              lambda: self.a11y.find(window, "menu item", "設定"))
            item = next((o for o in self.a11y.everything(menu) if o.name == "同期する"), None)
            if item is None:
                raise Failure("the menu 設定 has no item 同期する on the accessibility bus")
            self.a11y.press(item)
            prompt = wait_until("the sync's password box", lambda: self._app_dialog(APP_TITLE))
            wait_until("the password box's field to take the focus",
                       lambda: self.a11y.find(prompt, "password text") is not None)
            for key in ("k", "a", "g", "i", "Return"):
                self.screen.key(key)
            progress = wait_until("the progress window '同期' on the accessibility bus",
                                  lambda: self.a11y.window(self.app, "同期"))
            wait_until("the server to be asked", lambda: held, timeout=10)
            silent = self.a11y.unnamed(progress)
            if silent:
                raise Failure("controls of the progress window with neither an accessible "
                              "name nor a description:\n" + "\n".join(silent))
            if self.a11y.find(progress, "progress bar", "同期の進み具合") is None:
                raise Failure("the progress window has no progress bar named 同期の進み具合")
            cancel = self.a11y.find(progress, "push button", "同期を取り消す")
            if cancel is None:
                raise Failure("the progress window has no button 同期を取り消す on the bus")
            self.a11y.press(cancel)
            box = wait_until("the box saying the sync was cancelled",
                             lambda: self._app_dialog(APP_TITLE))
            texts = [o.name for o, _ in self.a11y.walk(box)]
            if not any(t.startswith("同期を途中で取り消しました。") for t in texts):
                raise Failure(f"after キャンセル the box must say the sync was cancelled; it shows "
                              f"{texts}")
            ok = self.a11y.find(box, "push button", "OK")
            if ok is None:
                raise Failure("the box has no button OK on the accessibility bus")
            self.a11y.press(ok)
            wait_until("the box to close", lambda: self._app_dialog(APP_TITLE) is None,
                       timeout=10)
            if self.a11y.window(self.app, "同期") is not None:
                raise Failure("the progress window must close when the sync is cancelled")
        finally:
            stop.set()
            thread.join()
            for connection in held:
                connection.close()
            listener.close()
            if had_settings:
                settings = self.program.settings()
                settings.remove_section("Sync")
                self.program.write_settings(settings)
            else:
                os.remove(self.program.settings_path())

    def window_class_matches_desktop_entry(self):
        # A task bar finds the window's icon through the desktop entry whose StartupWMClass
        # names the window's WM_CLASS.
        entry = os.path.join(os.path.dirname(__file__), "..", "..", "resources",
                             "org.pipora.Pipora.desktop")
        with open(entry, encoding="utf-8") as f:
            wanted = next((line.split("=", 1)[1].strip() for line in f
                           if line.startswith("StartupWMClass=")), None)
        got = self.main.get_wm_class()
        log(f"      WM_CLASS {got}, StartupWMClass {wanted}")
        if wanted is None or got is None or wanted not in got:
            raise Failure(f"the main window's WM_CLASS {got} must hold the desktop entry's "
                          f"StartupWMClass {wanted}")

    def _new_dialog(self, before):
        for window, title in self.screen.clients():
            if window.id not in before and self.screen.viewable(window) and title.startswith(
                    APP_TITLE):
                return window, title
        return None

    # -- a button through the accessibility bus --------------------------------------------

    def sex_button(self):
        window = self.main_window_a11y()
        button = wait_until("the sex button Cmd_SEX (description 性別を切り替えます。)",
                            lambda: self.a11y.find(window, "push button", None,
                                                   "性別を切り替えます。"))
        if not self.a11y.find(window, "list item", "たろう"):
            raise Failure("before the press the list must show the man たろう (filter 1, men)")
        self.a11y.press(button)
        # Filter 1 (men) becomes 2 (women): the man leaves the list.
        wait_until("the man たろう to leave the list after Cmd_SEX was pressed through AT-SPI "
                   "(filter men → women)",
                   lambda: not self.a11y.find(window, "list item", "たろう"), timeout=10)

    def close_and_settings(self):
        self.screen.close_window(self.main)
        wait_until("the program to end after its main window's close box",
                   lambda: not self.program.running(), timeout=30)
        status = self.program.process.returncode
        settings = self.program.settings()
        sex = settings.get("Startup", "Sex", fallback=None)
        problems = []
        if status != 0:
            problems.append(f"the program ended with status {status}; its output:\n"
                            + self.program.log_tail())
        if sex != "2":
            problems.append(f"the sex filter pressed to women (2) through AT-SPI must be saved "
                            f"at closing: PP.ini has Startup/Sex = {sex!r}")
        # The place saved is the window's outer corner, where the X server had it: (0,0).
        place = (settings.get("Startup", "Top", fallback=None),
                 settings.get("Startup", "Left", fallback=None))
        if place != ("0", "0"):
            problems.append("the main window, whose frame stood at (0,0), must be saved at "
                            f"Top=0, Left=0 twips: PP.ini has Top={place[0]!r}, "
                            f"Left={place[1]!r}")
        if problems:
            raise Failure("\n".join(problems))


    def second_start_at_saved_place(self):
        # A place saved by an earlier run: Top 1500, Left 3000 twips, the outer corner at
        # (200,100). Under a window manager a program that confuses the outer and the inner
        # corner opens lower by the title bar and creeps down by it at every run.
        settings = self.program.settings()
        settings["Startup"]["Top"] = "1500"
        settings["Startup"]["Left"] = "3000"
        self.program.write_settings(settings)
        self.program.start()
        self.main = wait_until(f"the main window '{APP_TITLE}' to be shown again",
                               lambda: self.program.running() and self.screen.find(APP_TITLE)
                               or (not self.program.running() and self._ended()), timeout=60)
        rect = self.screen.settled_outer(self.main)
        self.screen.close_window(self.main)
        wait_until("the program to end after its main window's close box",
                   lambda: not self.program.running(), timeout=30)
        saved = self.program.settings()
        place = (saved.get("Startup", "Top", fallback=None),
                 saved.get("Startup", "Left", fallback=None))
        problems = []
        if rect[:2] != (200, 100):
            problems.append("saved at Top=1500, Left=3000 twips, the main window must open with "
                            f"its frame's outer corner at (200,100); the X server has {fmt(rect)}")
        if place != ("1500", "3000"):
            problems.append("closed where it opened, the window must be saved at the same place "
                            f"(Top=1500, Left=3000): PP.ini has Top={place[0]!r}, "
                            f"Left={place[1]!r}")
        if problems:
            raise Failure("\n".join(problems))
        log(f"      main window frame {fmt(rect)}, saved back at Top=1500, Left=3000")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    program_dir = os.path.abspath(sys.argv[1])
    empty_db_maker = os.path.abspath(sys.argv[2])
    for tool, package in (("Xvfb", "xvfb"), ("openbox", "openbox"),
                          ("dbus-daemon", "dbus-daemon"), ("dbus-send", "dbus-bin"),
                          ("/usr/libexec/at-spi-bus-launcher", "at-spi2-core")):
        need(tool, package)
    # Only looked for here: the AT-SPI library must not meet a bus before the suite's own.
    import importlib.util
    for module, package in (("Xlib", "python3-xlib"), ("pyatspi", "python3-pyatspi"),
                            ("gi", "python3-gi")):
        if importlib.util.find_spec(module) is None:
            raise SystemExit(f"desktop suite: no Python module {module} in {sys.executable} "
                             f"(Debian package {package}); run scripts/setup-deps")
    for path, target in ((os.path.join(program_dir, "pipora"), "pipora"),
                         (empty_db_maker, "make_empty_db")):
        if not os.access(path, os.X_OK):
            raise SystemExit(f"desktop suite: no {path} (build the target {target})")

    started = time.monotonic()
    root = tempfile.mkdtemp(prefix="pipora-desktop-")
    session = Session(root)
    program = None
    results = []
    try:
        session.start()
        program = Program(session, program_dir, empty_db_maker)
        suite = Suite(session, program)
        results = suite.results
        checks = [
            ("the main window on a first start stands at (0,0), frame included",
             suite.first_start),
            ("the enlarged photo stands at the top left with the picture + 200×400 twips, "
             "without a jump", suite.enlarged_photo),
            ("About, from the menu bar through AT-SPI, is centred over the main window by "
             "frame geometry", suite.about_from_menu),
            ("the preferences window, from the menu through AT-SPI, is centred over the main "
             "window by frame geometry", suite.preferences_from_menu),
            ("every control of the main window has an accessible name or description",
             suite.main_window_named),
            ("every control of the editor (追加 from the list's pop-up menu) has an accessible "
             "name or description", suite.editor_named),
            ("the import, the vCard export and the sync account, from the menu through AT-SPI, "
             "name every control and close on キャンセル", suite.exchange_windows_named),
            ("同期する through AT-SPI shows a named progress window whose キャンセル stops the "
             "sync and says so", suite.sync_progress_cancel),
            ("the main window's WM_CLASS is the desktop entry's StartupWMClass",
             suite.window_class_matches_desktop_entry),
            ("the sex button Cmd_SEX pressed through AT-SPI switches the filter",
             suite.sex_button),
            ("closing through the close box ends the program and saves the filter and the place",
             suite.close_and_settings),
            ("a second start opens the main window at the saved place, frame included, and "
             "saves it back unchanged", suite.second_start_at_saved_place),
        ]
        for index, (name, body) in enumerate(checks):
            if not suite.run(name, body) and index == 0:
                for rest, _ in checks[1:]:
                    suite.not_run(rest, "the main window did not come up")
                break
            if not program.running() and index < len(checks) - 2:
                for rest, _ in checks[index + 1:]:
                    suite.not_run(rest, "the program is no longer running")
                break
    except Failure as failure:
        log(f"FAIL  the desktop session could not be set up: {failure}")
        results.append(("the desktop session", False))
    finally:
        if program is not None:
            program.stop()
            if not all(ok for _, ok in results):
                log("# the program's output:\n" + program.log_tail())
        session.stop()
        shutil.rmtree(root, ignore_errors=True)

    passed = sum(1 for _, ok in results if ok)
    failed = len(results) - passed
    log(f"# desktop suite took {time.monotonic() - started:.1f} s")
    log(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
