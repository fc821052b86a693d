// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_context.h"
#include "app/navigator.h"

namespace lorevane {

// The shell's navigator: makes each screen with the application's context and puts it on the asking screen's
// page stack.
class LOREVANE_APP_EXPORT ScreenNavigator : public Navigator {
public:
    // context: the one every screen is made with; it outlives the navigator.
    explicit ScreenNavigator(const AppContext& context);

    void showBookshelf(PageStack& stack) override;
    QCoro::Task<> showBook(PageStack& stack, BorrowItem book) override;
    void replaceTopWithHome(PageStack& stack) override;
    void startOverAtHome(PageStack& stack) override;

private:
    const AppContext& m_context;
};

} // namespace lorevane
