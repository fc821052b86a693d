// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shell/screen_navigator.h"

#include "app/reader/pdf_viewer_screen.h"
#include "app/shelf/shelf_page.h"
#include "app/shell/home_page.h"
#include "app/ui/page_stack.h"

namespace lorevane {

// Builds pages with the one shared context and hands each to the caller's stack, which deletes it
// after removal; nothing is kept here between calls.
ScreenNavigator::ScreenNavigator(const AppContext& context)
    : m_context(context)
{
}

void ScreenNavigator::showBookshelf(PageStack& stack) { stack.push(new ShelfPage(m_context)); }

QCoro::Task<> ScreenNavigator::showBook(PageStack& stack, BorrowItem book)
{
    // Resumes once the viewer emits closed(), which the stack does for a pop, a replacement or a
    // clear alike.
    co_await stack.pushAndWait(new PdfViewerScreen(m_context, std::move(book)));
}

void ScreenNavigator::replaceTopWithHome(PageStack& stack)
{
    stack.replaceTop(new HomePage(m_context, std::nullopt));
}

void ScreenNavigator::startOverAtHome(PageStack& stack)
{
    stack.clearAndPush(new HomePage(m_context, std::nullopt));
}

} // namespace lorevane
