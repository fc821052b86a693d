#pragma once

#include "app/app_export.h"

#include <QWebEngineView>

class QWebEngineFullScreenRequest;

namespace lorevane {

class BrowserWebPage;

// The browser screen's web view: a BrowserWebPage on the persistent profile, zoom locked at 1.0 (no
// Ctrl+wheel, no pinch), and element full-screen requests granted by showing the window full screen.
class LOREVANE_APP_EXPORT BrowserWebView : public QWebEngineView {
    Q_OBJECT
public:
    BrowserWebView(QWebEngineProfile* profile, QWidget* parent = nullptr);

    BrowserWebPage* webPage() const { return m_page; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onFullScreenRequested(QWebEngineFullScreenRequest request);

    BrowserWebPage* m_page;
    bool m_windowWasFullScreen = false;
};

} // namespace lorevane
