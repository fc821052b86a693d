#pragma once

#include "app/shell/app_context.h"
#include "app/ui/page.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lorevane {

class CustomInAppBrowser;
class LocalPdfListPage;

// The shell's home page: composes the web application's start address, probes the network and shows either the
// browser screen with that address or the offline bookshelf in its place.
class LOREVANE_APP_EXPORT MyHomePage : public Page {
    Q_OBJECT
public:
    MyHomePage(const AppContext& context, std::optional<QString> requestedUrl, QWidget* parent = nullptr);

    // A rebuild of the shell with a new configuration: recomposes and probes again only when the address changed.
    void setRequestedUrl(std::optional<QString> requestedUrl);

    const std::optional<QString>& requestedUrl() const { return m_requestedUrl; }
    const QString& url() const { return m_url; }
    bool isOnline() const { return m_isOnline; }
    CustomInAppBrowser* browser() const;
    LocalPdfListPage* bookshelf() const;

    void onBackRequested() override;

Q_SIGNALS:
    // After every rebuild; tests and the host wait on it.
    void rebuilt();

private:
    void _initializeUrl();
    QCoro::Task<> _probe();
    void build();

    const AppContext& m_context;
    std::optional<QString> m_requestedUrl;
    QString m_url;
    bool m_isOnline = true;
    QPointer<CustomInAppBrowser> m_browser;
    QPointer<LocalPdfListPage> m_bookshelf;
};

} // namespace lorevane
