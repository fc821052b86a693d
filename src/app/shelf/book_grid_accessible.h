// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace lorevane {

class BookGridView;

// The bookshelf grid for screen readers: a list whose items are the books' cells (title, author and due date,
// then the place in the shelf; focused as the keyboard moves), though the cells are painted rather than widgets.
// Installed once, before a grid is first built.
void installBookGridAccessibility();
// Tells screen readers that the keyboard's focus is now on a book's cell.
void announceFocusedCell(BookGridView* grid, int index);

} // namespace lorevane
