// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/browser/browser_web_view.h"

#include "app/browser/browser_web_page.h"

#include <QChildEvent>
#include <QNativeGestureEvent>
#include <QWebEngineFullScreenRequest>
#include <QWheelEvent>

namespace lorevane {

BrowserWebView::BrowserWebView(QWebEngineProfile* profile, QWidget* parent)
    : QWebEngineView(parent)
    , m_page(new BrowserWebPage(profile, this))
{
    setPage(m_page);
    // Replaces the application palette's colour, set by the page's own constructor, with this
    // widget's.
    m_page->setBackgroundColor(palette().color(QPalette::Window));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(m_page, &QWebEnginePage::fullScreenRequested, this, &BrowserWebView::onFullScreenRequested);
    // Children made while the base constructor ran never reached this class's childEvent, since
    // virtual calls then stop at the base. Installing the filter twice on one object is harmless:
    // Qt keeps a single entry.
    for (QObject* child : children())
        child->installEventFilter(this);
}

void BrowserWebView::childEvent(QChildEvent* event)
{
    // The engine paints and takes input through a child widget that it may replace; each one gets the zoom
    // lock.
    if (event->added())
        event->child()->installEventFilter(this);
    QWebEngineView::childEvent(event);
}

void BrowserWebView::changeEvent(QEvent* event)
{
    // The page keeps painting the window's colour under it when the palette changes.
    if (event->type() == QEvent::PaletteChange)
        m_page->setBackgroundColor(palette().color(QPalette::Window));
    QWebEngineView::changeEvent(event);
}

// Returning true swallows the event before the watched child sees it. A plain wheel turn passes on
// and scrolls; with Ctrl held it ends here.
bool BrowserWebView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        if (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)
            return true;
        break;
    case QEvent::NativeGesture: {
        const auto type = static_cast<QNativeGestureEvent*>(event)->gestureType();
        if (type == Qt::ZoomNativeGesture || type == Qt::SmartZoomNativeGesture)
            return true;
        break;
    }
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

void BrowserWebView::onFullScreenRequested(QWebEngineFullScreenRequest request)
{
    QWidget* top = window();
    if (request.toggleOn()) {
        // With no rule set the request is refused, and the empty function is never called.
        if (!m_fullScreenAllowed || !m_fullScreenAllowed(request.origin())) {
            request.reject();
            return;
        }
        // Remembered before the switch, so that leaving can tell whether the window was already
        // full screen.
        m_windowWasFullScreen = top->isFullScreen();
        top->showFullScreen();
        request.accept();
        Q_EMIT fullScreenEntered();
        return;
    }
    // A window that was full screen before the page asked stays so; otherwise it returns to
    // normal. Leaving is granted without consulting the origin rule.
    if (!m_windowWasFullScreen)
        top->showNormal();
    request.accept();
}

} // namespace lorevane
