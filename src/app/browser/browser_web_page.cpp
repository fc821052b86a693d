// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/browser/browser_web_page.h"

#include "app/pinned_strings.h"
#include "core/logging.h"
#include "core/masking.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace lorevane {

namespace {

addressrules::NavigationKind kindOf(QWebEnginePage::NavigationType type)
{
    using K = addressrules::NavigationKind;
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return K::Link;
    case QWebEnginePage::NavigationTypeTyped:
        return K::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return K::Form;
    case QWebEnginePage::NavigationTypeBackForward:
        return K::HistoryStep;
    case QWebEnginePage::NavigationTypeReload:
        return K::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return K::Redirect;
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    return K::Other;
}

} // namespace

// Sees each navigation's request as it leaves, with its initiator, on the UI thread. Everything else (images,
// scripts) passes untouched.
class BrowserWebPage::Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit Interceptor(BrowserWebPage& page)
        : m_page(page)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const auto resource = info.resourceType();
        if (resource != QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
            resource != QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
            return;
        Q_EMIT m_page.requestLeft(info.requestUrl(), info.initiator());
    }

private:
    BrowserWebPage& m_page;
};

BrowserWebPage::BrowserWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_interceptor(std::make_unique<Interceptor>(*this))
{
    configure(*this);
    setUrlRequestInterceptor(m_interceptor.get());
}

BrowserWebPage::~BrowserWebPage() { setUrlRequestInterceptor(nullptr); }

void BrowserWebPage::configure(QWebEnginePage& page)
{
    // Page-level settings only: the profile is shared, and its own defaults stay as they are.
    QWebEngineSettings* s = page.settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, true);
    s->setAttribute(QWebEngineSettings::PrintElementBackgrounds, false);
    s->setFontSize(QWebEngineSettings::MinimumFontSize, 0);
    s->setFontSize(QWebEngineSettings::MinimumLogicalFontSize, 0);
    s->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    // A link to a scheme the engine cannot load ends there; it is never passed to the desktop.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // The window's own colour behind the page, opaque: a transparent page is composed away entirely by the
    // engine's software path when the page has a background and a translucent element.
    page.setBackgroundColor(QGuiApplication::palette().color(QPalette::Window));
    page.setZoomFactor(1.0);
}

bool BrowserWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    Q_EMIT navigationSubmitted(url, isMainFrame);
    Q_EMIT navigationAccepted(url, kindOf(type), isMainFrame, this->url());
    if (isMainFrame && type != NavigationTypeRedirect)
        Q_EMIT loadStarting(url);
    else if (isMainFrame)
        Q_EMIT redirected(url);
    return true;
}

void BrowserWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                              int lineNumber, const QString& sourceID)
{
    static const char* const levels[] = {pinned::app::log::kConsoleInfo, pinned::app::log::kConsoleWarning,
                                         pinned::app::log::kConsoleError};
    qCDebug(lcWeb).noquote() << QString(pinned::app::log::kConsoleMessage)
                                    .arg(QLatin1String(levels[qBound(0, int(level), 2)]),
                                         masking::maskText(message), masking::maskUrl(sourceID))
                                    .arg(lineNumber);
}

} // namespace lorevane
