// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace lorevane {

// Screen readers see a reader view as a document whose text is its page's (PdfReaderPageText) and whose name is
// its accessible name ("Halaman 3 dari 120"). Installed as the library loads, so before any view is built: Qt keeps
// the first interface it made for a widget.
void installReaderViewAccessibility();

} // namespace lorevane
