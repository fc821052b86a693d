// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QWidget>

namespace lorevane {

// A screen on the page stack. Pages refuse the platform's back request and get onBackRequested() instead;
// closed() is emitted once when the page leaves the stack.
class LOREVANE_APP_EXPORT Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Called for a back request (Alt+Left, the mouse's back button) while this page is on top.
    // The default pops the page, as a page that does not refuse back would.
    virtual void onBackRequested();

Q_SIGNALS:
    void closed();
};

// Gives a screen's main control (the shelf's books, the pages of a book, the web view) the keyboard focus when
// the screen appears, unless the reader has put it on another control of the window: only a focus that is
// nowhere, hidden or on something that takes no focus by Tab (a page, a busy indicator) is moved. Returns whether
// the control has the focus now.
LOREVANE_APP_EXPORT bool focusMainControl(QWidget* control);

} // namespace lorevane
