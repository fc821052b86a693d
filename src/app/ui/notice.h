// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QString>

class QWidget;

namespace lorevane {

// A short message at the bottom of the page, shown for `milliseconds` and then removed. A new notice on the same
// page replaces the one still showing.
LOREVANE_APP_EXPORT void showNotice(QWidget* page, const QString& text, int milliseconds = 4000);

} // namespace lorevane
