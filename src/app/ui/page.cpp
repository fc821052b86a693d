// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/page.h"

#include "app/ui/page_stack.h"

namespace lorevane {

// Going back pops a page only if it is on top with another beneath it, so the last page stays; a
// screen's control takes the focus only if no other usable Tab stop has it.
void Page::onBackRequested()
{
    if (auto* stack = PageStack::of(this); stack && stack->count() > 1 && stack->top() == this)
        stack->pop();
}

bool focusMainControl(QWidget* control)
{
    if (!control || !control->isVisible() || !control->isEnabled())
        return false;
    const QWidget* current = control->window()->focusWidget();
    const bool claimed = current && current != control && current->isVisible() && current->isEnabled() &&
                         (current->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    if (!claimed)
        control->setFocus(Qt::OtherFocusReason);
    // In an inactive window hasFocus() is false, yet the window remembers the control it will
    // focus; that counts too.
    return control->hasFocus() || control->window()->focusWidget() == control;
}

} // namespace lorevane
