// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace lorevane {

class ReaderSession;

struct ChoiceDialogOptions {
    QString title;
    QString text;
    QStringList buttons; // left to right
    // False for dialogs that only a button may close (Escape is ignored).
    bool dismissible = true;
    // The button that has the focus when the dialog opens: the safe answer, which a reader who presses Space at
    // once gets.
    int focusedButton = 0;
};

// Shows a window-modal dialog over `over` and completes when it closes: with the index of the pressed button,
// or no answer when it was closed any other way (Escape, the window's close control, its parent going away).
QCoro::Task<std::optional<int>> showChoiceDialog(QWidget* over, ChoiceDialogOptions options);

// The exit confirmation: "Keluar" / "Anda yakin ingin keluar?" with "Tidak" (false) then "Ya" (true).
// Closing it any other way answers false.
QCoro::Task<bool> showExitConfirmation(QWidget* over);

// Before another reader signs in over the books of the one who has them: "Pembaca lain", naming the incoming
// reader when known, with "Ya" (true) and "Batal" (false, focused). Closing it any other way answers false.
QCoro::Task<bool> askToSwitchReader(QWidget* over, QString incomingReader);

// The exit's "Ya": on a shared computer the reader is signed out first (the window goes at once, the wipe has a
// few seconds), then the process ends as exitProcessNow does.
QCoro::Task<> signOutThenExit(QWidget* window, ReaderSession* session);

// What a confirmed exit does: the process ends at once with status 0, output flushed, no destructors run and no
// engine or worker thread shut down that could still fail and turn the status into something else.
[[noreturn]] void exitProcessNow();

} // namespace lorevane
