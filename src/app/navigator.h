// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/models/borrow_response.h"

#include <qcoro/qcorotask.h>

namespace lorevane {

class PageStack;

// How a screen asks for another one. Screens never make each other: the shell, which knows them all, does it
// on the page stack the asking screen is on.
class Navigator {
public:
    virtual ~Navigator() = default;
    // The offline bookshelf over the screen on top.
    virtual void showBookshelf(PageStack& stack) = 0;
    // The viewer of one stored book over the screen on top; ends once the viewer has closed.
    virtual QCoro::Task<> showBook(PageStack& stack, BorrowItem book) = 0;
    // A fresh home page in place of the page on top, leaving the pages below it.
    virtual void replaceTopWithHome(PageStack& stack) = 0;
    // A fresh home page, and nothing below it.
    virtual void startOverAtHome(PageStack& stack) = 0;
};

} // namespace lorevane
