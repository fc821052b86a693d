/*
 * Shows a web address in an embedded web view, or a plain label with the masked address when
 * getting the profile throws an Error. The constructor settles which of the two it is: after a
 * failure m_view stays null, so later calls for a new address or a step back test it first.
 */
#include "app/in_app_browser.h"

#include "core/logging.h"
#include "core/masking.h"
#include "platform/web_view_platform.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace lorevane {

CustomInAppBrowser::CustomInAppBrowser(const AppContext& context, QString startUrl, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_startUrl(std::move(startUrl))
{
    setObjectName(QStringLiteral("customInAppBrowser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    try {
        // Fetched before the view is made, so an Error here leaves m_view null and the layout
        // empty for the label.
        QWebEngineProfile* profile = AppContext::require(m_context.webView, "the web view").profile();
        m_view = new QWebEngineView(this);
        m_view->setPage(new QWebEnginePage(profile, m_view));
        layout->addWidget(m_view);
        m_view->load(QUrl(m_startUrl));
    } catch (const Error& e) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("Web view unavailable: ") + e.description();
        layout->addWidget(new QLabel(masking::maskUrl(m_startUrl), this));
    }
}

void CustomInAppBrowser::setStartUrl(const QString& startUrl)
{
    // The same address again is not reloaded, so the reader stays on the page they have moved to.
    if (startUrl == m_startUrl)
        return;
    m_startUrl = startUrl;
    if (m_view)
        m_view->load(QUrl(m_startUrl));
}

void CustomInAppBrowser::onBackRequested()
{
    if (m_view && m_view->history()->canGoBack())
        m_view->back();
}

} // namespace lorevane
