#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Lorevane developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The offline client as a blind reader meets it: with Orca itself, from the shelf to the next page and back.

The test host first downloads a reader's three books from the library simulator (the bookshelf test's helpers),
then starts again offline on an accessibility bus of the test's own, with a window manager (openbox: Orca ignores a
window that is not active) and Orca, whose speech goes to a speech-dispatcher of the test's own with its sound on
ALSA's null device (without a sound device the espeak-ng module blocks, and Orca with it). Keys go through the X
server (xdotool) as a reader's would. What Orca says is read from its debug record (`SPEECH OUTPUT: '...'`), split
at the keys it saw pressed:

    at start     the first book on the shelf
    Right        the second book
    Return       "Halaman 1 dari N", the pages' role and the page's first line (as the client's text has it)
    Page Down    "Halaman 2 dari N", the role and the new page's first line
    Escape       the shelf again, on the book just read

    orca_screen_reader_test.py --host <lorevane-test-host> --sim <lorevane-library-sim>

Needs orca, openbox, speech-dispatcher with espeak-ng, and what the bookshelf's test needs.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shelf_screen_reader_test as a11y  # noqa: E402  (the shared helpers)
import viewer_screen_reader_test as viewer_test  # noqa: E402

from shelf_screen_reader_test import Processes, fail, require, wait_for  # noqa: E402

SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'\s*\{")
# Where Orca starts handling a key press (its input events' own heading in the record).
KEY_PRESSED = re.compile(r"^vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: '([^']*)'")
PAGE = "Halaman {} dari {}"


# Orca's own Python, started with this beside it, writes its debug record line by line (it opens it block-buffered):
# the test then reads what Orca has said as it says it, and presses the next key only after that.
LINE_BY_LINE = """\
import builtins
import os

_record = os.environ.get("LOREVANE_TEST_ORCA_RECORD")
_open = builtins.open


def _line_by_line(file, mode="r", *args, **kwargs):
    if _record and file == _record and "w" in mode and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_by_line
"""


class OrcaRecord:
    """Orca's debug record, written line by line (LINE_BY_LINE); whatever is left arrives when Orca exits."""

    def __init__(self, path):
        self.path = path

    def environment(self, env, work):
        site = os.path.join(work, "orca-site")
        os.makedirs(site, exist_ok=True)
        with open(os.path.join(site, "sitecustomize.py"), "w") as f:
            f.write(LINE_BY_LINE)
        return dict(env, PYTHONPATH=site, LOREVANE_TEST_ORCA_RECORD=self.path)

    def wait_for_speech(self, key, wanted, timeout=30):
        """Waits until Orca has said `wanted` after the last press of `key` (its record's name for it): the step
        is done. A step that never says it is reported by check_speech from the whole record."""
        def said():
            steps = [step for step in speech_by_key(self.lines()) if step[0] == key]
            return steps and said_any(steps[-1][1], wanted)
        return wait_for(said, timeout)

    def size(self):
        try:
            return os.path.getsize(self.path)
        except OSError:
            return 0

    def settle(self, quiet=1.5, timeout=30):
        """Waits until the record has not grown for `quiet` seconds (Orca has done with what it was given)."""
        deadline = time.monotonic() + timeout
        last, since = self.size(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.2)
            now = self.size()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return True
        return False

    def lines(self):
        with open(self.path, errors="replace") as f:
            return f.read().splitlines()


def start_window_manager(processes, work):
    # openbox runs its --startup command once it manages the screen.
    ready = os.path.join(work, "openbox-ready")
    processes.start(["openbox", "--sm-disable", "--startup", f"touch {ready}"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
    require(wait_for(lambda: os.path.exists(ready), 20), "openbox did not take the screen")


def focused_document(shelf, name):
    document = viewer_test.find_document(shelf)
    try:
        if document and document.name == name and shelf.has(document, shelf.pyatspi.STATE_FOCUSED) and \
                viewer_test.text_of(document):
            return document
    except Exception:  # the page turned again under the question
        pass
    return None


def speech_by_key(lines):
    """What Orca spoke, in steps: [("start", [utterances])] then one (key, [utterances]) per key pressed."""
    steps = [("start", [])]
    for line in lines:
        key = KEY_PRESSED.match(line)
        if key:
            steps.append((key.group(1), []))
            continue
        spoken = SPOKEN.search(line)
        if spoken:
            steps[-1][1].append(spoken.group(1))
    return steps


def said_any(said, wanted):
    return any(wanted in utterance for utterance in said)


def first_line(document):
    return viewer_test.text_of(document).strip().split("\n")[0].strip()


def book_heard(loan):
    return f"{loan['title']}, {loan['author']}, Batas kembali: {loan['returning_date_formatted']}"


def page_heard(page, pages, line):
    """A page as Orca says it: its name, its role, then its first line."""
    return f"{PAGE.format(page, pages)} read only document frame {line}"


def check_speech(steps, loans, pages_seen, first_lines):
    books = [book_heard(loan) for loan in loans]
    keys = [key for key, _ in steps]
    if keys != ["start", "Right", "Return", "Page_Down", "Escape"]:
        fail(f"Orca's record shows the keys {keys[1:]}, not Right, Return, Page_Down, Escape")
        return
    spoken = dict(steps)
    if not said_any(spoken["start"], books[0]):
        fail(f"at start Orca said {spoken['start']}, not the first book {books[0]!r}")
    if not said_any(spoken["Right"], books[1]):
        fail(f"after Right Orca said {spoken['Right']}, not the second book {books[1]!r}")
    # Each page is said as its name, its role, then its first line as the client's text has it (the first page's
    # begins with the book's title).
    if not first_lines[0].startswith(loans[1]["title"].split()[0]):
        fail(f"the first page's text begins {first_lines[0]!r}, not with the book's title")
    if first_lines[0] == first_lines[1]:
        fail(f"the second page's text begins as the first's: {first_lines[0]!r}")
    for key, page, line in (("Return", 1, first_lines[0]), ("Page_Down", 2, first_lines[1])):
        wanted = page_heard(page, pages_seen, line)
        if not line or not said_any(spoken[key], wanted):
            fail(f"after {key} Orca said {spoken[key]}, not {wanted!r}")
    if not said_any(spoken["Escape"], books[1]):
        fail(f"after Escape Orca said {spoken['Escape']}, not the shelf on the book just read {books[1]!r}")


def run(args, processes, work):
    home, loans = a11y.start_with_books(args, processes, work, ("orca", "openbox", "speech-dispatcher"))
    books = [book_heard(loan) for loan in loans]
    start_window_manager(processes, work)

    env = a11y.client_environment(home, "http://127.0.0.1:9", "probe.invalid")
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    viewer_test.quiet_speech(home)
    record = OrcaRecord(os.path.join(work, "orca-debug.out"))
    orca_log = open(os.path.join(work, "orca-process.log"), "w")
    orca = processes.start(["orca", "--debug-file", record.path], env=record.environment(env, work),
                           stdout=orca_log, stderr=orca_log)
    pages = 0
    first_lines = ["", ""]
    try:
        require(wait_for(lambda: record.size() > 0, 30), "Orca wrote no debug record")
        record.settle()
        log = open(os.path.join(work, "orca.log"), "w")
        client = processes.start([args.host], env=env, stdout=log, stderr=log)
        try:
            shelf = a11y.Shelf(client.pid)
            shelf.wait_for_app(client)
            require(wait_for(lambda: shelf.find("list", a11y.SHELF_NAME, showing=True), 60, pump=shelf.pump),
                    "no bookshelf is shown; the tree:\n" + shelf.dump())
            record.wait_for_speech("start", books[0])
            record.settle()
            for key in ("Right", "Return", "Next", "Escape"):
                subprocess.run(["xdotool", "key", key], check=True)
                if key == "Return":
                    document = wait_for(lambda: viewer_test.find_document(shelf), 30, pump=shelf.pump)
                    require(document, "Return on the second book opened no pages; the tree:\n" + shelf.dump())
                    pages = int(viewer_test.PAGE_NAME.match(document.name).group(2))
                    require(wait_for(lambda: viewer_test.text_of(document), 20, pump=shelf.pump),
                            "the first page has no text")
                    first_lines[0] = first_line(document)
                elif key == "Next":
                    # The turned page has the focus once the client has read its text; Orca speaks it then.
                    second = wait_for(lambda: focused_document(shelf, PAGE.format(2, pages)), 30,
                                      pump=shelf.pump)
                    require(second, "after Page Down no focused document is named "
                            f"{PAGE.format(2, pages)!r}; the tree:\n" + shelf.dump())
                    first_lines[1] = first_line(second)
                elif key == "Escape":
                    require(wait_for(lambda: shelf.find("list", a11y.SHELF_NAME, showing=True), 30,
                                     pump=shelf.pump), "Escape did not go back to the shelf")
                record.wait_for_speech(*{"Right": ("Right", books[1]),
                                         "Return": ("Return", page_heard(1, pages, first_lines[0])),
                                         "Next": ("Page_Down", page_heard(2, pages, first_lines[1])),
                                         "Escape": ("Escape", books[1])}[key])
                shelf.pump(0.5)
                record.settle()
        finally:
            Processes.stop(client)
    finally:
        # Orca writes the rest of its record as it exits.
        Processes.stop(orca)
        viewer_test.end_speech(home)
    check_speech(speech_by_key(record.lines()), loans, pages, first_lines)


if __name__ == "__main__":
    sys.exit(a11y.main(run, "orca", __doc__))
