#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The offline bookshelf as a screen reader meets it: over AT-SPI, from outside the client's process.

The test host program first downloads a reader's three books from the library simulator (signed in by a
link), then starts again with the library down and no network, which shows the offline bookshelf. An
accessibility bus of this test's own carries the client's tree (Qt exposes it when
QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set), which is read with pyatspi; keys go to the client's window through
the X server (xdotool), as a reader's would.

    shelf_screen_reader_test.py --host <lorevane-test-host> --sim <lorevane-library-sim>

Needs DISPLAY, a session bus with an unlocked keyring (scripts/test.sh makes both), python3-pyatspi,
at-spi2-core, xdotool and libsecret-tools. Every failure is reported with what was read instead; the exit
status is 1 if anything failed.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

READER = "S-0002"  # the simulator's reader with three loans
BOOKS = ["EB0003", "EB0004", "EB0005"]
SHELF_NAME = "Buku Pinjaman"
RETURN_ONLINE = "Klik disini untuk kembali mode Online"
# What the parts of the bookshelf that are not books are called.
NAMED_PARTS = [
    ("label", "Unduhan buku"),  # the download indicator, hidden while no run fetches
    ("filler", "Memuat buku"),  # the body while the list is read
    ("filler", "Belum ada buku dipinjam"),  # the body of an empty shelf
    ("filler", "Membuka buku"),  # the body while a book is being opened
]
# Roles a reader operates; each one shown must be reachable with Tab and named.
CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "combo box", "text", "list",
                 "tree", "table", "slider", "spin button", "menu button"}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


class Abort(Exception):
    """A failure after which the rest of the test cannot run."""


def require(condition, message):
    if not condition:
        raise Abort(message)


def wait_for(predicate, timeout, step=0.2, pump=None):
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            return result
        if pump:
            pump(step)
        else:
            time.sleep(step)


class Processes:
    """Everything this test starts, stopped again in reverse order, each as its own process group."""

    def __init__(self):
        self.started = []

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, start_new_session=True, **kwargs)
        self.started.append(process)
        return process

    @staticmethod
    def stop(process, timeout=10):
        if process.poll() is not None:
            return
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout)
        except (subprocess.TimeoutExpired, ProcessLookupError):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()

    def stop_all(self):
        for process in reversed(self.started):
            self.stop(process)


def session_bus_has(name):
    """Whether a name is owned on the session bus, asked without starting anything."""
    from gi.repository import Gio, GLib

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"),
                          Gio.DBusCallFlags.NO_AUTO_START, 5000, None)
    return reply.unpack()[0]


def start_accessibility_bus(processes):
    # The launcher owns org.a11y.Bus on the session bus; the client and pyatspi both find the bus through it.
    if session_bus_has("org.a11y.Bus"):
        print("note: this session bus has an accessibility bus already; the test uses it", flush=True)
        return
    launcher = processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    require(wait_for(lambda: session_bus_has("org.a11y.Bus"), 20),
            "at-spi-bus-launcher did not take org.a11y.Bus on the session bus")
    require(launcher.poll() is None, "at-spi-bus-launcher exited at once")


def start_simulator(processes, binary):
    sim = processes.start([binary, "--port", "0", "--exit-with-parent"], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                          text=True)
    base = sim.stdout.readline().strip()
    secret_line = sim.stdout.readline().strip()
    require(base.startswith("http://127.0.0.1:") and secret_line.startswith("control secret: "),
            f"the library simulator printed {base!r} and {secret_line!r}")
    return sim, base, secret_line[len("control secret: "):]


def get_json(url, headers):
    with urllib.request.urlopen(urllib.request.Request(url, headers=headers), timeout=30) as reply:
        return json.load(reply)


def clear_keyring():
    # The client's entries for this reader in the test keyring: gone before and after, as others leave it.
    for key in ["auth_token"] + [f"encrypt_{kind}_{code}" for code in BOOKS for kind in ("key", "iv")]:
        subprocess.run(["secret-tool", "clear", "server", "lorevane", "user", key], check=False)


def client_environment(home, library, probe_host):
    env = dict(os.environ)
    for key, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                     ("XDG_CACHE_HOME", ".cache"), ("XDG_RUNTIME_DIR", "run")):
        os.makedirs(os.path.join(home, sub), mode=0o700, exist_ok=True)
        env[key] = os.path.join(home, sub)
    port = library.rsplit(":", 1)[1]
    env.update(HOME=home, LOREVANE_TEST_LIBRARY_ORIGIN=library,
               LOREVANE_TEST_ALT_READER_BASE_URL=f"http://localhost:{port}/web/public/reader/",
               LOREVANE_TEST_PROBE_HOST=probe_host, QT_LOGGING_RULES="lorevane.*.debug=true")
    return env


def download_books(processes, args, home, work):
    """The reader's three books on disk and in the keyring, through the client itself; returns the loans."""
    sim, base, secret = start_simulator(processes, args.sim)
    readers = get_json(base + "/__sim/readers", {"X-Sim-Secret": secret})["readers"]
    token = next(r["token"] for r in readers if r["code"] == READER)
    loans = get_json(base + "/api25/public/api/borrow-list",
                     {"Authorization": "Bearer " + token})["data"]["borrow_list"]
    require([loan["content_code"] for loan in loans] == BOOKS, f"the simulator lends {READER} {loans}")

    with open(os.path.join(work, "download.log"), "w") as log:
        client = processes.start([args.host, f"lorevane://baca?content={BOOKS[0]}&token={token}"],
                                 env=client_environment(home, base, "localhost"), stdout=log, stderr=log)
        documents = os.path.join(home, ".local/share/Lorevane")
        settings = os.path.join(home, ".config")

        def stored():
            files = all(os.path.exists(os.path.join(documents, f"{code}.enc")) and
                        os.path.exists(os.path.join(documents, "covers", f"{code}.jpg")) for code in BOOKS)
            listed = ""
            for root, _, names in os.walk(settings):
                for name in names:
                    # The client writes its settings beside a lock file and a temporary file that it then
                    # removes or renames: a name listed a moment ago may be gone.
                    try:
                        with open(os.path.join(root, name), errors="replace") as f:
                            listed += f.read()
                    except FileNotFoundError:
                        continue
            return files and all(code in listed for code in BOOKS)

        # A client that ends before the books are stored fails the test at once, with how it ended.
        wait_for(lambda: stored() or client.poll() is not None, 120)
        ended = "" if client.poll() is None else f"; the client ended with status {client.returncode}"
        require(stored(), f"the client did not download the three books{ended} (see download.log: "
                + open(os.path.join(work, "download.log"), errors="replace").read()[-3000:] + ")")
        Processes.stop(client)
    # The library goes down: the next start finds no network and shows the bookshelf.
    Processes.stop(sim)
    return loans


class Shelf:
    """The client's accessible tree and the focus events it sends, read through pyatspi."""

    def __init__(self, pid):
        import pyatspi
        from gi.repository import GLib

        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.pid = pid
        self.focused = []  # (role, name, description) of each object that told it gained the focus
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")
        self.app = None

    def on_focus(self, event):
        if event.detail1 != 1:
            return
        try:
            source = event.source
            self.focused.append((source.getRoleName(), source.name, source.description))
        except Exception as error:  # the object may be gone already
            self.focused.append(("?", repr(error), ""))

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self.context.pending():
                self.context.iteration(False)
            time.sleep(0.02)

    def find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    self.app = app
                    return app
            except Exception:
                continue
        return None

    def wait_for_app(self, client, timeout=60):
        """Waits until the client is on the accessibility bus. A client that ended first (another instance took
        its launch, or it crashed) fails at once with its exit status, not after the timeout."""
        wait_for(lambda: self.find_app() or client.poll() is not None, timeout, pump=self.pump)
        require(client.poll() is None or self.app,
                f"the client ended with status {client.returncode} before it appeared on the accessibility bus")
        require(self.app, f"the client never appeared on the accessibility bus in {timeout} s")

    def walk(self, node=None):
        node = node or self.app
        stack = [node]
        while stack:
            item = stack.pop()
            if item is None:
                continue
            yield item
            try:
                stack.extend(reversed([item.getChildAtIndex(i) for i in range(item.childCount)]))
            except Exception:
                continue

    def has(self, item, state):
        return item.getState().contains(state)

    def find(self, role, name=None, showing=False):
        for item in self.walk():
            try:
                if item.getRoleName() == role and (name is None or item.name == name) and (
                        not showing or self.has(item, self.pyatspi.STATE_SHOWING)):
                    return item
            except Exception:
                continue
        return None

    def dump(self):
        lines = []

        def visit(item, depth):
            try:
                states = [self.pyatspi.stateToString(s) for s in item.getState().getStates()
                          if s in (self.pyatspi.STATE_FOCUSED, self.pyatspi.STATE_SHOWING)]
                lines.append("  " * depth +
                             f"[{item.getRoleName()}] {item.name!r} {item.description!r} {states}")
                for i in range(item.childCount):
                    visit(item.getChildAtIndex(i), depth + 1)
            except Exception as error:
                lines.append("  " * depth + f"(unreadable: {error})")

        if self.app:
            visit(self.app, 0)
        return "\n".join(lines)

    def press(self, key):
        """A key through the X server to the window that has the focus, and what told it gained the focus in
        answer."""
        self.pump(0.1)
        self.focused.clear()
        subprocess.run(["xdotool", "key", key], check=True)
        # The last focus told is the one a screen reader speaks; wait until the client has settled.
        self.pump(0.5)
        wait_for(lambda: self.focused, 3, pump=self.pump)
        self.pump(0.5)
        return self.focused[-1] if self.focused else None


def describe(focus):
    return "nothing" if focus is None else f"the {focus[0]} {focus[1]!r} ({focus[2]!r})"


def check_books(shelf_list, expected):
    count = shelf_list.childCount
    if count != len(expected):
        fail(f"the shelf's list holds {count} items, not {len(expected)} books")
    for index, (name, position) in enumerate(expected[:count]):
        item = shelf_list.getChildAtIndex(index)
        if item.getRoleName() != "list item" or item.name != name or item.description != position:
            fail(f"book {index + 1} reads as the {item.getRoleName()} {item.name!r} ({item.description!r}), "
                 f"not the list item {name!r} ({position!r})")


def check_focus(shelf, shelf_list, focus, expected, after):
    name, position = expected
    if focus != ("list item", name, position):
        fail(f"after {after} the screen reader was told of {describe(focus)}, "
             f"not the book {name!r} ({position!r})")
    states = [shelf.has(shelf_list.getChildAtIndex(i), shelf.pyatspi.STATE_FOCUSED)
              for i in range(shelf_list.childCount)]
    focused = [shelf_list.getChildAtIndex(i).name for i, on in enumerate(states) if on]
    if focused != [name]:
        fail(f"after {after} the books in the focused state are {focused}, not [{name!r}]")


def start_with_books(args, processes, work, tools=()):
    """Checks the tools and the test's display and bus, starts the accessibility bus and has the client download
    the sample reader's books into a home of the test's own; gives that home and the loans."""
    for tool in ("xdotool", "secret-tool", *tools):
        require(shutil.which(tool), f"{tool} is not installed (scripts/deps.sh installs it)")
    require(os.environ.get("DISPLAY") and os.environ.get("DBUS_SESSION_BUS_ADDRESS"),
            "needs DISPLAY and DBUS_SESSION_BUS_ADDRESS (run it through scripts/test.sh)")
    home = os.path.join(work, "home")
    clear_keyring()
    start_accessibility_bus(processes)
    return home, download_books(processes, args, home, work)


def run(args, processes, work):
    home, loans = start_with_books(args, processes, work)
    expected = [(f"{loan['title']}, {loan['author']}, Batas kembali: {loan['returning_date_formatted']}",
                 f"{index + 1} dari {len(loans)}") for index, loan in enumerate(loans)]

    env = client_environment(home, "http://127.0.0.1:9", "probe.invalid")
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    log = open(os.path.join(work, "shelf.log"), "w")
    client = processes.start([args.host], env=env, stdout=log, stderr=log)
    shelf = Shelf(client.pid)
    shelf.wait_for_app(client)

    def shelf_list():
        found = shelf.find("list", SHELF_NAME, showing=True)
        return found if found is not None and found.childCount == len(BOOKS) else None

    if not wait_for(shelf_list, 60, pump=shelf.pump):
        raise Abort(f"no list {SHELF_NAME!r} of {len(BOOKS)} books is shown; the client's tree:\n" +
                    shelf.dump())
    books = shelf_list()
    check_books(books, expected)
    for role, name in NAMED_PARTS:
        if shelf.find(role, name) is None:
            fail(f"no {role} named {name!r} in the shelf screen")

    window = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(client.pid), "--name", "^Lorevane$"], check=True,
        capture_output=True, text=True).stdout.split()[0]
    # Narrow enough for two columns, so that Down has a row to go to; the focus in the client's window.
    subprocess.run(["xdotool", "windowsize", "--sync", window, "380", "700"], check=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)

    def two_columns():
        boxes = [books.getChildAtIndex(i).queryComponent().getExtents(shelf.pyatspi.DESKTOP_COORDS)
                 for i in range(len(BOOKS))]
        return boxes[0].y == boxes[1].y and boxes[2].y > boxes[0].y

    require(wait_for(two_columns, 10, pump=shelf.pump),
            "the shelf did not settle into two columns at 380 wide")
    require(wait_for(lambda: shelf.has(shelf.find("frame"), shelf.pyatspi.STATE_ACTIVE), 10, pump=shelf.pump),
            "the client's window did not become active")

    # Tab goes round every control: each one shown is reached and named, and the list is entered on its book.
    controls = {}
    for item in shelf.walk():
        try:
            if item.getRoleName() in CONTROL_ROLES and shelf.has(item, shelf.pyatspi.STATE_SHOWING) and \
                    shelf.has(item, shelf.pyatspi.STATE_FOCUSABLE):
                controls[(item.getRoleName(), item.name)] = False
        except Exception:
            continue
    for required in (("push button", RETURN_ONLINE), ("list", SHELF_NAME)):
        if required not in controls:
            fail(f"the {required[0]} {required[1]!r} is not among the controls shown: {sorted(controls)}")
    # A list is reached through its item: the focus lands on the book.
    reached = tab_round(shelf, controls,
                        lambda focus: ("list", SHELF_NAME) if focus[0] == "list item" else focus[:2])
    entered = next((focus for focus in reached if focus[0] == "list item"), None)
    if entered != ("list item",) + expected[0]:
        fail(f"Tab into the shelf told of {describe(entered)}, not its first book {expected[0]}")

    # Into the list again, then the arrows: Right to the second book, Down to the third, below it.
    for _ in range(len(reached)):
        if shelf.focused and shelf.focused[-1][0] == "list item":
            break
        shelf.press("Tab")
    check_focus(shelf, books, shelf.focused[-1] if shelf.focused else None, expected[0], "Tab")
    check_focus(shelf, books, shelf.press("Right"), expected[1], "Right")
    check_focus(shelf, books, shelf.press("Down"), expected[2], "Right, Down")

    # Enter opens the focused book: the viewer's title bar names it.
    title = loans[2]["title"]
    subprocess.run(["xdotool", "key", "Return"], check=True)
    if not wait_for(lambda: shelf.find("label", title, showing=True), 30, pump=shelf.pump):
        fail(f"Enter on the third book did not open {title!r}; the client's tree:\n" + shelf.dump())


def tab_round(window, controls, key_of=lambda focus: focus[:2]):
    """Presses Tab until the focus comes round again, as a reader going through a screen does: each focus must be
    named and told of, and every control in `controls` (keyed by key_of(focus)) reached. Returns the foci in
    order."""
    reached = []
    for _ in range(2 * len(controls) + 2):
        focus = window.press("Tab")
        if focus is None:
            fail("Tab moved the focus to nothing a screen reader was told of")
            break
        if focus in reached:
            break
        reached.append(focus)
        controls[key_of(focus)] = True
        if not focus[1]:
            fail(f"Tab reached a {focus[0]} without a name")
    unreached = [control for control, hit in controls.items() if not hit]
    if unreached:
        fail(f"Tab never reached {unreached}; it went round {reached}")
    return reached


def main(run_test=None, name="shelf", doc=__doc__):
    """Runs run_test(args, processes, work) with the client's programs and a work folder, stops everything it
    started, and shows the end of the client's log (NAME.log in the work folder) when anything failed."""
    run_test = run_test or run
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--host", required=True, help="the lorevane-test-host program")
    parser.add_argument("--sim", required=True, help="the lorevane-library-sim program")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="lorevane-a11y.")
    processes = Processes()
    try:
        run_test(args, processes, work)
    except Abort as error:
        fail(str(error))
    finally:
        processes.stop_all()
        clear_keyring()
        if failures:
            path = os.path.join(work, name + ".log")
            if os.path.exists(path):
                print(f"--- {name}.log (last lines) ---\n" + open(path, errors="replace").read()[-4000:])
        shutil.rmtree(work, ignore_errors=True)
    print(f"{name} screen reader test: {len(failures)} failure(s)" if failures else
          f"{name} screen reader test: passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
