// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_context.h"
#include "app/ui/page.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lorevane {

class LibraryBrowser;
class ShelfPage;

// The shell's home page: composes the web application's start address, probes the network and shows either the
// browser screen with that address or the offline bookshelf in its place.
class LOREVANE_APP_EXPORT HomePage : public Page {
    Q_OBJECT
public:
    HomePage(const AppContext& context, std::optional<QString> requestedUrl, QWidget* parent = nullptr);

    // A rebuild of the shell with a new configuration: recomposes and probes again only when the address changed.
    void setRequestedUrl(std::optional<QString> requestedUrl);

    const std::optional<QString>& requestedUrl() const { return m_requestedUrl; }
    const QString& url() const { return m_url; }
    bool isOnline() const { return m_isOnline; }
    LibraryBrowser* browser() const;
    ShelfPage* bookshelf() const;

    void onBackRequested() override;

Q_SIGNALS:
    // After every rebuild; tests and the host wait on it.
    void rebuilt();

private:
    void initializeUrl();
    QCoro::Task<> probeConnection();
    void build();

    const AppContext& m_context;
    std::optional<QString> m_requestedUrl;
    QString m_url;
    bool m_isOnline = true;
    QPointer<LibraryBrowser> m_browser;
    QPointer<ShelfPage> m_bookshelf;
};

} // namespace lorevane
