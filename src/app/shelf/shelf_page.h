// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_context.h"
#include "app/ui/page.h"
#include "core/models/borrow_response.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QStackedWidget;
class QToolButton;

namespace lorevane {

class BookGridView;

// The offline bookshelf: the downloaded books with their covers, readable without a network. Shown inside the
// home page while it is offline, or pushed over the browser. A tap opens the book in PdfViewerScreen; the Wi-Fi
// button goes back to online mode; a back request asks whether to leave the application.
class LOREVANE_APP_EXPORT ShelfPage : public Page {
    Q_OBJECT
public:
    // What the body shows, decided in this order.
    enum class Body { Loading, Empty, Busy, Grid };
    Q_ENUM(Body)

    explicit ShelfPage(const AppContext& context, QWidget* parent = nullptr);

    // Never closes the page that holds the bookshelf: asks for confirmation and ends the process on "Ya".
    void onBackRequested() override;

    Body body() const;
    bool isOpeningBook() const { return m_isOpeningBook; }
    BookGridView* grid() const { return m_grid; }
    QToolButton* returnOnlineButton() const { return m_returnOnline; }
    // List reads started so far (each build starts one).
    int listReads() const { return int(m_generation); }

Q_SIGNALS:
    void bodyChanged(ShelfPage::Body body);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showBody();
    void setOpeningBook(bool opening);
    // Open from creation until the page that holds the bookshelf leaves the stack; being covered is not
    // closing.
    bool isOpen() const { return !m_closed; }
    void watchHolder();
    QCoro::Task<> readList(quint64 generation);
    QCoro::Task<> openBook(BorrowItem book);
    QCoro::Task<> returnToOnline();
    QCoro::Task<bool> confirmExit();
    QCoro::Task<> handleBackPress();

    const AppContext& m_context;
    bool m_isOpeningBook = false;
    bool m_built = false;
    bool m_reading = false;
    bool m_closed = false;
    quint64 m_generation = 0;
    int m_builtWidth = -1;
    QList<BorrowItem> m_books;
    QString m_lastOpened; // the content code of the book opened last
    QPointer<Page> m_holder;

    QToolButton* m_returnOnline;
    QStackedWidget* m_body;
    QWidget* m_loadingView;
    QWidget* m_emptyView;
    QWidget* m_busyView;
    BookGridView* m_grid;
};

} // namespace lorevane
