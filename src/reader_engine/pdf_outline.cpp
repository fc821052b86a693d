// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "reader_engine/pdf_outline.h"

namespace lorevane {

// Scans the whole list, as entries' pages need not ascend in reading order.
int PdfOutline::entryForPage(int page) const
{
    int found = -1;
    for (int i = 0; i < entries.size(); ++i) {
        const int at = entries[i].page;
        // `found < 0` must come first, guarding the index; pages 3, 5, 5 give 2 for page 6.
        if (at >= 0 && at <= page && (found < 0 || at >= entries[found].page))
            found = i;
    }
    return found;
}

} // namespace lorevane
