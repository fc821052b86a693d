// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/page.h"

#include "app/ui/page_stack.h"

namespace lorevane {

void Page::onBackRequested()
{
    if (auto* stack = PageStack::of(this); stack && stack->count() > 1 && stack->top() == this)
        stack->pop();
}

} // namespace lorevane
