// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shell/home_page.h"

#include "app/browser/library_browser.h"
#include "app/pinned_strings.h"
#include "app/shelf/shelf_page.h"
#include "core/async.h"
#include "core/connectivity_probe.h"
#include "core/start_url.h"

#include <QVBoxLayout>

namespace lorevane {

HomePage::HomePage(const AppContext& context, std::optional<QString> requestedUrl, QWidget* parent)
    : Page(parent)
    , m_context(context)
    , m_requestedUrl(std::move(requestedUrl))
{
    setObjectName(pinned::app::objects::kHomePage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout must exist first, since build() adds widgets to it, and the address must be
    // composed before build() hands it to the browser.
    initializeUrl();
    build();
}

LibraryBrowser* HomePage::browser() const { return m_browser; }
ShelfPage* HomePage::bookshelf() const { return m_bookshelf; }

void HomePage::setRequestedUrl(std::optional<QString> requestedUrl)
{
    // No address and an empty address count as different, because an optional without a value
    // never equals one that holds a string.
    if (requestedUrl == m_requestedUrl)
        return;
    m_requestedUrl = std::move(requestedUrl);
    initializeUrl();
    build();
}

void HomePage::initializeUrl()
{
    m_url = composeStartUrl(m_context.config, m_requestedUrl);
    startDetached(probeConnection());
}

QCoro::Task<> HomePage::probeConnection()
{
    // The page can be deleted while the probe waits, for example when a sign-out replaces it, so
    // after the wait no member is touched before this pointer is checked.
    QPointer<HomePage> self(this);
    const bool online =
        co_await checkInternetConnection(m_context.hostResolver(), m_context.config.probeHost());
    if (!self)
        co_return;
    m_isOnline = online;
    build();
}

void HomePage::build()
{
    if (m_isOnline) {
        // Deletion clears the QPointer and takes the widget out of the layout, so at most one of
        // the two screens exists after a build.
        if (m_bookshelf)
            delete m_bookshelf.data();
        if (!m_browser) {
            m_browser = new LibraryBrowser(m_context, m_url, this);
            layout()->addWidget(m_browser);
        } else {
            // As m_isOnline starts true, the constructor makes the browser, and a successful first
            // probe arrives here with the same address.
            m_browser->setStartUrl(m_url);
        }
    } else {
        if (m_browser)
            delete m_browser.data();
        if (!m_bookshelf) {
            m_bookshelf = new ShelfPage(m_context, this);
            layout()->addWidget(m_bookshelf);
        }
    }
    Q_EMIT rebuilt();
}

void HomePage::onBackRequested()
{
    if (m_browser)
        m_browser->onBackRequested();
    else if (m_bookshelf)
        m_bookshelf->onBackRequested();
}

} // namespace lorevane
