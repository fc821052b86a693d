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

} // namespace lorevane
