/*
 * Shows one of two screens inside the page: a browser opened at a composed start address, or a
 * local list when the connection check fails. Composing the address also starts that check without
 * waiting for it, while build() runs at once on the last known state. When the check ends, its
 * answer is stored and build() runs again, swapping the screen only if the state changed.
 */
#include "app/shell/my_home_page.h"

#include "app/browser/in_app_browser.h"
#include "app/shelf/local_pdf_list_page.h"
#include "core/async.h"
#include "core/connectivity_probe.h"
#include "core/start_url.h"

#include <QVBoxLayout>

namespace lorevane {

MyHomePage::MyHomePage(const AppContext& context, std::optional<QString> requestedUrl, QWidget* parent)
    : Page(parent)
    , m_context(context)
    , m_requestedUrl(std::move(requestedUrl))
{
    setObjectName(QStringLiteral("homePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _initializeUrl();
    build();
}

CustomInAppBrowser* MyHomePage::browser() const { return m_browser; }
LocalPdfListPage* MyHomePage::bookshelf() const { return m_bookshelf; }

void MyHomePage::setRequestedUrl(std::optional<QString> requestedUrl)
{
    if (requestedUrl == m_requestedUrl)
        return;
    m_requestedUrl = std::move(requestedUrl);
    _initializeUrl();
    // An open browser gets the new address at once, while an offline page keeps its list until the
    // new probe answers.
    build();
}

void MyHomePage::_initializeUrl()
{
    m_url = composeStartUrl(m_context.config, m_requestedUrl);
    startDetached(_probe());
}

QCoro::Task<> MyHomePage::_probe()
{
    // Becomes null if the page is deleted during the wait; the coroutine then ends without
    // touching members.
    QPointer<MyHomePage> self(this);
    const bool online =
        co_await checkInternetConnection(m_context.hostResolver(), m_context.config.probeHost());
    if (!self)
        co_return;
    m_isOnline = online;
    build();
}

void MyHomePage::build()
{
    if (m_isOnline) {
        if (m_bookshelf)
            delete m_bookshelf.data();
        if (!m_browser) {
            m_browser = new CustomInAppBrowser(m_context, m_url, this);
            layout()->addWidget(m_browser);
        } else {
            m_browser->setStartUrl(m_url);
        }
    } else {
        if (m_browser)
            delete m_browser.data();
        // An existing list is kept, so repeated offline results do not recreate it.
        if (!m_bookshelf) {
            m_bookshelf = new LocalPdfListPage(m_context, this);
            layout()->addWidget(m_bookshelf);
        }
    }
    Q_EMIT rebuilt();
}

void MyHomePage::onBackRequested()
{
    if (m_browser)
        m_browser->onBackRequested();
    else if (m_bookshelf)
        m_bookshelf->onBackRequested();
}

} // namespace lorevane
