// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWebEngineView>

#include <functional>

class QWebEngineFullScreenRequest;

namespace lorevane {

class BrowserWebPage;

// The browser screen's web view: a BrowserWebPage on the persistent profile, zoom locked at 1.0 (no
// Ctrl+wheel, no pinch), and element full-screen requests granted by showing the window full screen.
class BrowserWebView : public QWebEngineView {
    Q_OBJECT
public:
    BrowserWebView(QWebEngineProfile* profile, QWidget* parent = nullptr);

    BrowserWebPage* webPage() const { return m_page; }
    // Which pages may take the window full screen (by their origin); none until set.
    void setFullScreenAllowed(std::function<bool(const QUrl& origin)> allowed)
    {
        m_fullScreenAllowed = allowed;
    }

Q_SIGNALS:
    void fullScreenEntered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onFullScreenRequested(QWebEngineFullScreenRequest request);

    BrowserWebPage* m_page;
    std::function<bool(const QUrl&)> m_fullScreenAllowed;
    bool m_windowWasFullScreen = false;
};

} // namespace lorevane
