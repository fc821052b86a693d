// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/capture_guard_native.h"

#import <AppKit/AppKit.h>

namespace lorevane {

namespace {
NSWindow* nativeWindow(QWidget* window)
{
    if (!window)
        return nil;
    NSView* view = reinterpret_cast<NSView*>(window->winId());
    return view ? [view window] : nil;
}
} // namespace

QCoro::Task<bool> NativeCaptureGuard::block()
{
    NSWindow* w = nativeWindow(m_window);
    if (!w)
        co_return false;
    [w setSharingType:NSWindowSharingNone];
    co_return [w sharingType] == NSWindowSharingNone;
}

QCoro::Task<bool> NativeCaptureGuard::unblock()
{
    NSWindow* w = nativeWindow(m_window);
    if (!w)
        co_return false;
    [w setSharingType:NSWindowSharingReadOnly];
    co_return [w sharingType] == NSWindowSharingReadOnly;
}

} // namespace lorevane
