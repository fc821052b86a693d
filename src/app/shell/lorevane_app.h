// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_context.h"

#include <QUrl>
#include <QWidget>

#include <memory>

namespace lorevane {

class DeepLinkSource;
class HomePage;
class PageStack;
class ReaderSession;

// The root application: the shell (a page stack whose first page is the home page) and the long-lived services
// of the process: the start-up synchronisation, and the deep links that choose the page to open.
class LOREVANE_APP_EXPORT LorevaneApp : public QWidget {
    Q_OBJECT
public:
    // deepLinks: where the host hands over the links the application is asked to follow.
    LorevaneApp(AppContext context, DeepLinkSource& deepLinks, QWidget* parent = nullptr);
    ~LorevaneApp() override;

    PageStack* pageStack() const;
    // The home page the shell made, while it is still on the stack.
    HomePage* homePage() const;
    const AppContext& context() const;
    const std::optional<QString>& deepLinkUrl() const;
    // Whose session this computer holds; null without a credential store.
    ReaderSession* session() const;

    // Signs the reader out and wipes everything of them (token, books, web data), then shows a fresh home page:
    // what a shared computer does between two readers. The notice tells what could not be removed.
    QCoro::Task<readerwipe::Outcome> signOutReader();

Q_SIGNALS:
    // After each accepted deep link has set the address for the home page.
    void deepLinkHandled(const QString& address);

private:
    // forgetReader: the start wipes the last session's reader; webDataGone: whether the web profile's folders
    // went (none without a web engine).
    QCoro::Task<> startDownload(bool forgetReader, std::optional<bool> webDataGone);
    void initDeepLinkHandling();
    QCoro::Task<> handleDeepLink(QUrl address);
    void setDeepLinkUrl(const QString& url);

    std::unique_ptr<struct LorevaneAppState> m_state;
};

} // namespace lorevane
