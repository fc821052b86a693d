#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The online screen and its dialogs as a screen reader meets them: over AT-SPI, from outside the client's process.

Like the bookshelf's test (whose helpers it uses), the test host runs against the library simulator with an
accessibility bus of the test's own. The client starts while the library answers everything with 503, which brings
the load-error dialog; once the library is back, "Coba Lagi" closes it, and Alt+Left on the web application's home
asks whether to leave. A link then signs a reader in and the web application is shown; a link of another reader
asks before it switches, and a forged one is refused with a notice. Each dialog reads as a dialog named for its
title whose description is its message (also a label in it), with its buttons named and reached with Tab, the focus
on the safe answer when it opens, and Escape doing the safe thing. On the online screen the web page is reached by
Tab (the focus goes into it and comes out again), the load progress has a name, and a notice is a notification,
which a screen reader speaks as it appears.

    online_screen_reader_test.py --host <lorevane-test-host> --sim <lorevane-library-sim>

Needs what the bookshelf's test needs.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shelf_screen_reader_test as a11y  # noqa: E402  (the shared helpers)

from shelf_screen_reader_test import fail, require, wait_for  # noqa: E402

# Each dialog: its title, its message, its buttons left to right, the one focused when it opens (the safe answer),
# and whether Escape closes it (the load error waits for a choice: without one there is nothing to show).
LOAD_ERROR = ("Koneksi Bermasalah",
              "Gagal memuat halaman. Apakah anda ingin mencoba kembali atau Anda dapat pindah ke mode baca "
              "offline?", ["Coba Lagi", "Buka Mode Offline"], "Coba Lagi", False)
EXIT = ("Keluar", "Anda yakin ingin keluar?", ["Tidak", "Ya"], "Tidak", True)
OTHER_READER = ("Pembaca lain", "Masuk sebagai pembaca lain (12345)? Buku yang tersimpan di perangkat ini akan dihapus.",
                ["Ya", "Batal"], "Batal", True)
PROGRESS = "Memuat halaman"
WEB_VIEW = "Halaman perpustakaan"
LINK_REFUSED = "Tautan masuk tidak diterima oleh perpustakaan. Buku di perangkat ini tidak diubah."
DECLINED = "Deep link sign-in declined by the reader"


class Shown:
    """The notifications that told they are showing, by name."""

    def __init__(self, screen):
        self.names = []
        screen.pyatspi.Registry.registerEventListener(self.on_showing, "object:state-changed:showing")

    def on_showing(self, event):
        try:
            if event.detail1 == 1 and event.source.getRoleName() == "notification":
                self.names.append(event.source.name)
        except Exception:
            pass


def control(base, secret, path):
    a11y.get_json(base + path, {"X-Sim-Secret": secret})


def focus_window(screen, pid):
    # No window manager gives the focus back when a dialog closes: the test does, as one would.
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Lorevane$"],
                            check=True, capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    require(wait_for(lambda: screen.has(screen.find("frame", "Lorevane"), screen.pyatspi.STATE_ACTIVE), 10,
                     pump=screen.pump), "the client's window did not become active")


def dialog_shown(screen, title):
    for index in range(screen.app.childCount):
        try:
            item = screen.app.getChildAtIndex(index)
            if item.name == title and screen.has(item, screen.pyatspi.STATE_SHOWING):
                return item
        except Exception:
            continue
    return None


def check_dialog(screen, expected):
    """Reads the dialog that has just been asked for, goes round its buttons with Tab and presses Escape. Returns
    the dialog, or None when it never appeared."""
    title, text, buttons, focused, dismissible = expected
    dialog = wait_for(lambda: dialog_shown(screen, title), 30, pump=screen.pump)
    if dialog is None:
        fail(f"no window named {title!r} appeared; the client's tree:\n" + screen.dump())
        return None
    if dialog.getRoleName() != "dialog":
        fail(f"{title!r} reads as a {dialog.getRoleName()}, not a dialog")
    if dialog.description != text:
        fail(f"{title!r}'s description is {dialog.description!r}, not its message {text!r}")
    if not [item for item in screen.walk(dialog) if item.getRoleName() == "label" and item.name == text]:
        fail(f"{title!r} has no label with its message; its tree:\n" + screen.dump())
    named = [item.name for item in screen.walk(dialog) if item.getRoleName() == "push button"]
    if named != buttons:
        fail(f"{title!r}'s buttons read {named}, not {buttons}")
    # The focus lands on the safe answer, and the screen reader is told.
    told = wait_for(lambda: screen.focused and screen.focused[-1][:2] == ("push button", focused), 5,
                    pump=screen.pump)
    if not told:
        fail(f"when {title!r} opened the screen reader was told of "
             f"{a11y.describe(screen.focused[-1] if screen.focused else None)}, not the button {focused!r}")
    reached = a11y.tab_round(screen, {("push button", name): False for name in buttons})
    strays = [focus for focus in reached if focus[:2] not in [("push button", name) for name in buttons]]
    if strays:
        fail(f"Tab in {title!r} left its buttons for {strays}")
    # Back to the safe answer, which the caller may press.
    for _ in buttons:
        if screen.focused and screen.focused[-1][:2] == ("push button", focused):
            break
        screen.press("Tab")

    screen.press("Escape")
    gone = wait_for(lambda: dialog_shown(screen, title) is None, 5, pump=screen.pump)
    if dismissible and not gone:
        fail(f"Escape did not close {title!r}")
    if not dismissible and gone:
        fail(f"Escape closed {title!r}, which waits for a choice")
    return dialog


def check_web_view(screen):
    """The web page is a document with content, and Tab goes into it and, past its last control, round again."""
    document = wait_for(lambda: screen.find("document web", showing=True), 30, pump=screen.pump)
    require(document, "no web page is shown on the online screen; the client's tree:\n" + screen.dump())

    # Found again each time: the engine replaces the document object as a page loads.
    def page_has_content():
        shown = screen.find("document web", showing=True)
        return shown is not None and shown.childCount > 0

    if not wait_for(page_has_content, 30, pump=screen.pump):
        fail("the web page is an empty document to a screen reader; the client's tree:\n" + screen.dump())
    if screen.find("filler", WEB_VIEW) is None:
        fail(f"the web view is not named {WEB_VIEW!r}; the client's tree:\n" + screen.dump())
    # Past the page's last control the focus leaves the page for the view (the only other stop on this screen,
    # where the engine tells nothing) and comes back in at the page's first control.
    foci = []
    for _ in range(20):
        focus = screen.press("Tab")
        foci.append(focus)
        if focus is not None and focus[0] != "filler" and foci.count(focus) > 1:
            break
    inside = [focus for focus in foci if focus is not None and focus[0] != "filler"]
    if not inside:
        fail(f"Tab never went into the web page; it told of {foci}")
    elif inside.count(inside[-1]) < 2:
        fail(f"Tab did not come round through the web page in 20 presses; it went {foci}")


def send_link(args, env, link):
    second = subprocess.run([args.host, link], env=env, capture_output=True, text=True, timeout=30)
    require(second.returncode == 0, f"a second launch with a link ended with {second.returncode}: "
            f"{second.stderr[-2000:]}")


def run(args, processes, work):
    for tool in ("xdotool", "secret-tool"):
        require(shutil.which(tool), f"{tool} is not installed (scripts/deps.sh installs it)")
    require(os.environ.get("DISPLAY") and os.environ.get("DBUS_SESSION_BUS_ADDRESS"),
            "needs DISPLAY and DBUS_SESSION_BUS_ADDRESS (run it through scripts/test.sh)")
    a11y.clear_keyring()
    a11y.start_accessibility_bus(processes)
    sim, base, secret = a11y.start_simulator(processes, args.sim)
    readers = {r["code"]: r["token"] for r in
               a11y.get_json(base + "/__sim/readers", {"X-Sim-Secret": secret})["readers"]}
    control(base, secret, "/__sim/outage?on=1")

    home = os.path.join(work, "home")
    env = a11y.client_environment(home, base, "localhost")
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    log_path = os.path.join(work, "online.log")
    log = open(log_path, "w")
    client = processes.start([args.host], env=env, stdout=log, stderr=log)
    screen = a11y.Shelf(client.pid)
    screen.wait_for_app(client)
    shown = Shown(screen)

    # The library is down: the page cannot load.
    check_dialog(screen, LOAD_ERROR)
    control(base, secret, "/__sim/outage?on=0")
    # Enter presses the focused button, as Space does.
    screen.press("Return")
    require(wait_for(lambda: dialog_shown(screen, LOAD_ERROR[0]) is None, 10, pump=screen.pump),
            "Enter on 'Coba Lagi' did not close the load-error dialog")

    # Back on the web application's home asks whether to leave; Escape stays.
    focus_window(screen, client.pid)
    screen.focused.clear()
    subprocess.run(["xdotool", "key", "alt+Left"], check=True)
    check_dialog(screen, EXIT)
    screen.pump(1)
    if client.poll() is not None:
        fail(f"the client ended (status {client.returncode}) after Escape on the exit question")

    # A reader signs in by a link: the web application, its progress and the Tab order.
    send_link(args, env, f"lorevane://baca?content=EB0003&token={readers['S-0002']}")
    focus_window(screen, client.pid)
    progress = screen.find("progress bar")
    if progress is None or progress.name != PROGRESS:
        fail(f"the load progress reads as {progress and progress.name!r}, not {PROGRESS!r}")
    check_web_view(screen)

    # Another reader's link asks first; Escape keeps the books.
    screen.focused.clear()
    send_link(args, env, f"lorevane://baca?content=EB0001&token={readers['12345']}")
    check_dialog(screen, OTHER_READER)
    if not wait_for(lambda: DECLINED in open(log_path, errors="replace").read(), 10, pump=screen.pump):
        fail(f"Escape on {OTHER_READER[0]!r} was not taken as declining: no {DECLINED!r} in the log")

    # A forged link is refused with a notice, spoken as it appears.
    forged = readers["12345"][:-4] + "AAAA"
    send_link(args, env, f"lorevane://baca?content=EB0003&token={forged}")
    if not wait_for(lambda: LINK_REFUSED in shown.names, 20, pump=screen.pump):
        fail(f"no notification {LINK_REFUSED!r} showed; notifications shown: {shown.names}; the tree:\n" +
             screen.dump())


if __name__ == "__main__":
    sys.exit(a11y.main(run, "online", __doc__))
