// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/config.h"
#include "core/http/api_client.h"
#include "core/models/borrow_response.h"
#include "core/services/book_store.h"
#include "core/services/library_api.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace lorevane {

class AppDirectories;
class SecureStore;

// The library's API (LibraryApi) and the books stored from it (BookStore) behind one object, for the
// synchronisation run and the viewer: each call is the one of the same name on its half (see there), and
// downloadAndEncryptPdf hands the store this API's content request.
class BookService {
public:
    BookService(const Config& config, SecureStore& storage, AppDirectories& directories,
                http::ClientOptions options = {});
    ~BookService();
    BookService(const BookService&) = delete;
    BookService& operator=(const BookService&) = delete;

    QCoro::Task<BorrowResponse> getBorrowList() { return m_api.getBorrowList(); }
    QCoro::Task<QString> getReadToken(QString contentCode)
    {
        return m_api.getReadToken(std::move(contentCode));
    }
    QCoro::Task<QByteArray> downloadFile(QString url) { return m_api.downloadFile(std::move(url)); }
    void abortRequests() { m_api.abortRequests(); }

    QCoro::Task<bool> isBookDownloaded(QString contentCode)
    {
        return m_store.isBookDownloaded(std::move(contentCode));
    }
    QCoro::Task<> downloadAndEncryptPdf(QString readToken, QString contentCode,
                                        std::function<bool()> cancelled = {})
    {
        return m_store.downloadAndEncryptPdf(m_api, std::move(readToken), std::move(contentCode),
                                             std::move(cancelled));
    }
    QCoro::Task<> keepIndexIfMissing(QString contentCode)
    {
        return m_store.keepIndexIfMissing(std::move(contentCode));
    }
    QCoro::Task<QByteArray> decryptPdf(QString contentCode)
    {
        return m_store.decryptPdf(std::move(contentCode));
    }
    QCoro::Task<std::unique_ptr<QIODevice>> openPdf(QString contentCode)
    {
        return m_store.openPdf(std::move(contentCode));
    }

private:
    LibraryApi m_api;
    BookStore m_store;
};

} // namespace lorevane
