// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QString>

namespace lorevane {

// A tooltip that shows `text` as it is. A tooltip takes text that looks like markup as rich text (a book's title
// or address may hold tags or images): such text is escaped into a paragraph; any other is handed on unchanged.
LOREVANE_APP_EXPORT QString plainToolTip(const QString& text);

} // namespace lorevane
