#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The offline viewer as a screen reader meets it: over AT-SPI, from outside the client's process.

Like the bookshelf's test (whose helpers it uses), the test host first downloads a reader's books from the
library simulator, then starts again offline with an accessibility bus of the test's own; the first book is
opened from the shelf with the keyboard. Read from outside: the pages are a document named for the page being
read ("Halaman 1 dari N") whose Text interface holds that page's words in reading order (the first page's are
known: the simulator writes the book's title, author, publisher and year, then "Buku <title> ditulis oleh
<author>." and the synopsis); Page Down brings the next page as a new document with the focus; the find bar's
results reach the field as its description; the read-aloud button is there and named; and every control shown is
reached with Tab and named.

    viewer_screen_reader_test.py --host <lorevane-test-host> --sim <lorevane-library-sim>

Needs what the bookshelf's test needs. Speech in the client goes to a speech-dispatcher of the test's own (sound to
ALSA's null device), which the test ends at its end.
"""

import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shelf_screen_reader_test as a11y  # noqa: E402  (the shared helpers)

from shelf_screen_reader_test import Processes, fail, require, wait_for  # noqa: E402

PAGE_NAME = re.compile(r"^Halaman (\d+) dari (\d+)$")
READ_ALOUD = "Bacakan"
PREPARING = "Bacakan: menyiapkan mesin suara…"
NO_SPEECH = {"Bacakan tidak tersedia: tidak ada mesin suara di perangkat ini",
             "Bacakan tidak tersedia: tidak ada suara berbahasa Indonesia di perangkat ini"}
CONTROL_ROLES = a11y.CONTROL_ROLES | {"document frame"}
# Text and labels a reader may meet in the viewer, beside the controls: each one shown must be named.
NAMED_ROLES = CONTROL_ROLES | {"label"}


def quiet_speech(home):
    """The client's speech-dispatcher: its settings in the client's config, its sound nowhere."""
    conf = os.path.join(home, ".config", "speech-dispatcher")
    os.makedirs(conf, exist_ok=True)
    with open(os.path.join(conf, "speechd.conf"), "w") as f:
        f.write('Timeout 2\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\nDefaultModule espeak-ng\n')


def end_speech(home):
    pid_file = os.path.join(home, "run", "speech-dispatcher", "pid", "speech-dispatcher.pid")
    try:
        with open(pid_file) as f:
            os.kill(int(f.read().strip()), signal.SIGTERM)
    except (OSError, ValueError):
        pass


class Events:
    """AT-SPI events of some kinds, as (kind, source role, source name, detail)."""

    def __init__(self, viewer, kinds):
        self.seen = []
        self.viewer = viewer
        for kind in kinds:
            viewer.pyatspi.Registry.registerEventListener(self.on_event, kind)

    def on_event(self, event):
        try:
            detail = event.any_data if isinstance(event.any_data, str) else ""
            self.seen.append((event.type, event.source.getRoleName(), event.source.name, detail))
        except Exception as error:
            self.seen.append((event.type, "?", repr(error), ""))

    def of(self, kind, role):
        return [e for e in self.seen if e[0].startswith(kind) and e[1] == role]


def text_of(document):
    return document.queryText().getText(0, -1)


def words_of(text):
    # A word the layout broke after its hyphen ("Kerajaan-" / "Kerajaan") is one word of the book.
    return text.replace("-\n", "-").split()


def showing_unnamed(viewer):
    unnamed = []
    for item in viewer.walk():
        try:
            if item.getRoleName() in NAMED_ROLES and viewer.has(item, viewer.pyatspi.STATE_SHOWING) and \
                    not item.name:
                unnamed.append(item.getRoleName())
        except Exception:
            continue
    return unnamed


def open_first_book(viewer, client):
    def shelf_list():
        found = viewer.find("list", a11y.SHELF_NAME, showing=True)
        return found if found is not None and found.childCount == len(a11y.BOOKS) else None

    require(wait_for(shelf_list, 60, pump=viewer.pump),
            "no bookshelf of the reader's books is shown; the client's tree:\n" + viewer.dump())
    window = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(client.pid), "--name", "^Lorevane$"], check=True,
        capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowsize", "--sync", window, "1000", "800"], check=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    require(wait_for(lambda: viewer.has(viewer.find("frame"), viewer.pyatspi.STATE_ACTIVE), 10,
                     pump=viewer.pump), "the client's window did not become active")
    for _ in range(10):
        focus = viewer.press("Tab")
        if focus and focus[0] == "list item":
            break
    require(viewer.focused and viewer.focused[-1][0] == "list item", "Tab never reached the shelf's books")
    subprocess.run(["xdotool", "key", "Return"], check=True)


def find_document(viewer):
    for item in viewer.walk():
        try:
            if item.getRoleName() == "document frame" and PAGE_NAME.match(item.name or "") and \
                    viewer.has(item, viewer.pyatspi.STATE_SHOWING):
                return item
        except Exception:
            continue
    return None


def check_tab_order(viewer):
    controls = {}
    for item in viewer.walk():
        try:
            if item.getRoleName() in CONTROL_ROLES and viewer.has(item, viewer.pyatspi.STATE_SHOWING) and \
                    viewer.has(item, viewer.pyatspi.STATE_FOCUSABLE) and \
                    viewer.has(item, viewer.pyatspi.STATE_ENABLED):
                controls[(item.getRoleName(), item.name)] = False
        except Exception:
            continue
    return a11y.tab_round(viewer, controls)


def run(args, processes, work):
    home, loans = a11y.start_with_books(args, processes, work)
    book = loans[0]

    env = a11y.client_environment(home, "http://127.0.0.1:9", "probe.invalid")
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    quiet_speech(home)
    log = open(os.path.join(work, "viewer.log"), "w")
    client = processes.start([args.host], env=env, stdout=log, stderr=log)
    try:
        check_viewer(client, book)
    finally:
        Processes.stop(client)
        end_speech(home)


def check_viewer(client, book):
    viewer = a11y.Shelf(client.pid)
    viewer.wait_for_app(client)
    events = Events(viewer, ["object:property-change:accessible-name",
                             "object:property-change:accessible-description", "object:text-changed"])
    open_first_book(viewer, client)
    document = wait_for(lambda: find_document(viewer), 30, pump=viewer.pump)
    require(document, f"no document named 'Halaman 1 dari N' after opening {book['title']!r}; the tree:\n" +
            viewer.dump())
    first = PAGE_NAME.match(document.name)
    if first.group(1) != "1":
        fail(f"the book opened on {document.name!r}, not its first page")
    pages = int(first.group(2))
    require(pages > 1, f"the sample book has {pages} page(s); the test needs two")
    if document.description != book["title"]:
        fail(f"the pages' description is {document.description!r}, not the book's title")

    # The first page's words, in reading order, as the simulator wrote them.
    expected = (f"{book['title']} {book['author']} {book['publisher']}, {book['year']} "
                f"Buku {book['title']} ditulis oleh {book['author']}. {book['synopsis']}").split()
    text = wait_for(lambda: text_of(document), 20, pump=viewer.pump)
    if words_of(text)[:len(expected)] != expected:
        fail(f"page 1's text begins {text[:300]!r}, not with {' '.join(expected)!r}")
    if not events.of("object:text-changed", "document frame"):
        fail("no text-changed event came from the pages when their text arrived")

    # Page Down turns the page under the focus: the pages come back as a new document that takes the focus, named
    # for the new page and holding its text (a screen reader says a focused object anew; see README).
    viewer.focused.clear()
    document.queryComponent().grabFocus()
    require(wait_for(lambda: viewer.has(document, viewer.pyatspi.STATE_FOCUSED), 5, pump=viewer.pump),
            "the pages did not take the focus")
    viewer.focused.clear()
    subprocess.run(["xdotool", "key", "Next"], check=True)

    def turned():
        found = find_document(viewer)
        try:
            return found if found and found.name != first.group(0) and text_of(found) != text else None
        except Exception:  # the object went as the page turned
            return None

    document = wait_for(turned, 15, pump=viewer.pump)
    if not document:
        fail(f"after Page Down the pages are still {find_document(viewer).name!r} with the same text")
    else:
        page = PAGE_NAME.match(document.name)
        if not page or int(page.group(1)) < 2:
            fail(f"after Page Down the pages are named {document.name!r}")
        told = ("document frame", document.name, book["title"])
        if not wait_for(lambda: told in viewer.focused, 5, pump=viewer.pump):
            fail(f"after Page Down the screen reader was told of the focus on {viewer.focused}, not {told}")
        if book["synopsis"].split()[0] in text_of(document).split()[:5]:
            fail("after Page Down the pages' text is still the first page's")

    # Read aloud's button: there and named; once the speech engine has answered (it takes seconds), enabled or
    # saying why not.
    play = wait_for(lambda: viewer.find("push button", READ_ALOUD, showing=True), 5, pump=viewer.pump)
    if play is None:
        fail("no push button named 'Bacakan' in the viewer's title bar; the tree:\n" + viewer.dump())
    else:
        wait_for(lambda: play.description != PREPARING, 60, pump=viewer.pump)
        enabled = viewer.has(play, viewer.pyatspi.STATE_ENABLED)
        print(f"note: read aloud is {'available' if enabled else 'not available: ' + play.description}",
              flush=True)
        if not enabled and play.description not in NO_SPEECH:
            fail(f"the disabled 'Bacakan' button's description is {play.description!r}, not why it is "
                 "disabled")

    # Ctrl+F: the find bar; its results reach the field a screen reader is in.
    viewer.press("ctrl+f")
    field = wait_for(lambda: viewer.find("text", "Cari di buku", showing=True), 5, pump=viewer.pump)
    require(field, "Ctrl+F showed no field named 'Cari di buku'")
    events.seen.clear()
    subprocess.run(["xdotool", "type", "--delay", "50", "Nusantara"], check=True)
    described = wait_for(lambda: re.match(r"^\d+\+? hasil$", field.description or ""), 15, pump=viewer.pump)
    if not described:
        fail(f"the find field's description is {field.description!r}, not the number of results")
    elif not [e for e in events.of("object:property-change:accessible-description", "text")
              if e[2] == "Cari di buku"]:
        fail(f"no description-change event for the field's results: {events.seen}")
    unnamed = showing_unnamed(viewer)
    if unnamed:
        fail(f"unnamed {unnamed} in the viewer with its find bar open; the tree:\n" + viewer.dump())

    # Every control shown is reached with Tab and named.
    reached = check_tab_order(viewer)
    if ("document frame",) not in [focus[:1] for focus in reached]:
        fail(f"Tab never reached the pages; it went round {reached}")


if __name__ == "__main__":
    sys.exit(a11y.main(run, "viewer", __doc__))
