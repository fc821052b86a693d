// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shelf/shelf_page.h"

#include "app/pinned_strings.h"
#include "core/store/store_layout.h"

#include "app/navigator.h"
#include "app/shelf/book_grid_view.h"
#include "app/ui/busy_indicator.h"
#include "app/ui/dialogs.h"
#include "app/ui/download_indicator.h"
#include "app/ui/notice.h"
#include "app/ui/page_stack.h"
#include "app/ui/title_bar.h"
#include "core/async.h"
#include "core/connectivity_probe.h"
#include "core/loans/loan_watch.h"
#include "core/logging.h"
#include "core/masking.h"
#include "core/ports/app_directories.h"
#include "core/services/book_runs.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cstdlib>

namespace lorevane {

namespace {

// The manager lives in the task, as long as its lookup runs.
QCoro::Task<std::optional<QString>> lookUpCover(std::unique_ptr<BookSync> sync, QString contentCode)
{
    co_return co_await sync->getLocalCoverFile(std::move(contentCode));
}

QWidget* centred(QWidget* child, QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->addStretch();
    layout->addWidget(child, 0, Qt::AlignHCenter);
    layout->addStretch();
    return parent;
}

// The body while a book is being opened: the page dimmed with black at 30 %, a white indicator in its centre.
class BusyView : public QWidget {
public:
    explicit BusyView(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(pinned::app::objects::kShelfBusyView);
        centred(new BusyIndicator(this, Qt::white), this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 77));
    }
};

} // namespace

ShelfPage::ShelfPage(const AppContext& context, QWidget* parent)
    : Page(parent)
    , m_context(context)
{
    setObjectName(pinned::app::objects::kShelfPage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new TitleBar(tr(pinned::app::texts::kShelfTitle), false, this);
    bar->addStatus(new DownloadIndicator(m_context.bookRuns, bar));
    m_returnOnline = bar->addReturnOnlineAction();
    // A run that stores a book while the shelf is open shows it: the list is read again, without the spinner.
    if (m_context.bookRuns)
        connect(m_context.bookRuns, &BookRuns::bookStored, this, [this] {
            if (m_built && !m_reading)
                startDetached(readList(++m_generation));
        });
    // An ended loan's book leaves the list; a new day, or a loan's end, changes what the captions say.
    if (LoanWatch* watch = m_context.loanWatch) {
        connect(watch, &LoanWatch::loansEnded, this, [this] {
            if (m_built && !m_reading)
                startDetached(readList(++m_generation));
        });
        connect(watch, &LoanWatch::looked, this, [this] { m_grid->refreshLoanStandings(); });
    }
    connect(m_returnOnline, &QToolButton::clicked, this, [this] { startDetached(returnToOnline()); });
    layout->addWidget(bar);

    m_body = new QStackedWidget(this);
    m_body->setObjectName(pinned::app::objects::kShelfBody);
    m_loadingView = centred(new BusyIndicator, new QWidget(m_body));
    auto* emptyText = new QLabel(tr(pinned::app::texts::kNoBooks));
    emptyText->setObjectName(pinned::app::objects::kShelfEmptyText);
    m_emptyView = centred(emptyText, new QWidget(m_body));
    m_busyView = new BusyView(m_body);
    // What each body is, for screen readers (the indicators alone say nothing).
    m_loadingView->setAccessibleName(tr(pinned::app::texts::kLoadingBooks));
    m_emptyView->setAccessibleName(emptyText->text());
    m_busyView->setAccessibleName(tr(pinned::app::texts::kOpeningBook));
    m_grid = new BookGridView(m_body);
    // Every cover lookup asks a manager of its own, like every list read.
    m_grid->setCoverLookup([&context = m_context](QString contentCode) {
        return lookUpCover(context.newBookSync(), std::move(contentCode));
    });
    if (LoanWatch* watch = m_context.loanWatch)
        m_grid->setLoanStanding([watch](const BorrowItem& book) { return watch->standingOf(book); });
    connect(m_grid, &BookGridView::bookActivated, this, [this](int index) {
        if (!m_isOpeningBook && index >= 0 && index < m_grid->books().size())
            startDetached(openBook(m_grid->books().at(index)));
    });
    for (QWidget* view : {m_loadingView, m_emptyView, m_busyView, static_cast<QWidget*>(m_grid)})
        m_body->addWidget(view);
    m_body->installEventFilter(this);
    layout->addWidget(m_body, 1);
}

ShelfPage::Body ShelfPage::body() const
{
    if (m_reading || !m_built)
        return Body::Loading;
    if (m_books.isEmpty())
        return Body::Empty;
    if (m_isOpeningBook)
        return Body::Busy;
    return Body::Grid;
}

void ShelfPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    watchHolder();
    if (!m_built) {
        m_built = true;
        build();
    } else if (body() == Body::Grid) {
        focusMainControl(m_grid);
    }
}

bool ShelfPage::eventFilter(QObject* watched, QEvent* event)
{
    // The list is read anew whenever the width available to the body changes.
    if (watched == m_body && event->type() == QEvent::Resize && m_built && m_body->width() != m_builtWidth)
        build();
    return Page::eventFilter(watched, event);
}

void ShelfPage::watchHolder()
{
    QWidget* widget = this;
    while (widget->parentWidget() && !qobject_cast<PageStack*>(widget->parentWidget()))
        widget = widget->parentWidget();
    auto* holder = qobject_cast<Page*>(widget);
    if (!holder || holder == m_holder || !qobject_cast<PageStack*>(holder->parentWidget()))
        return;
    m_holder = holder;
    connect(holder, &Page::closed, this, [this] { m_closed = true; });
}

void ShelfPage::build()
{
    const quint64 generation = ++m_generation;
    m_builtWidth = m_body->width();
    m_reading = true;
    showBody();
    startDetached(readList(generation));
}

QCoro::Task<> ShelfPage::readList(quint64 generation)
{
    QPointer<ShelfPage> self(this);
    QList<BorrowItem> books;
    try {
        auto sync = m_context.newBookSync();
        books = co_await sync->getDownloadedBooks();
    } catch (...) {
        // No list to show: the body says there are no books, and the log says why.
        qCDebug(lcViewer).noquote() << pinned::app::log::kListNotRead +
                                           masking::maskText(describeError(std::current_exception()));
        books.clear();
    }
    // Only the newest read is shown.
    if (!self || generation != m_generation)
        co_return;
    m_reading = false;
    m_books = books;
    m_grid->setColumnBasisWidth(m_body->width());
    m_grid->setBooks(books, !m_isOpeningBook);
    // Back from a book, the reader is on the book just read, wherever the new list put it.
    if (!m_lastOpened.isEmpty()) {
        const auto it = std::find_if(books.cbegin(), books.cend(),
                                     [this](const BorrowItem& b) { return b.contentCode == m_lastOpened; });
        if (it != books.cend())
            m_grid->setCurrentIndex(int(it - books.cbegin()));
    }
    showBody();
}

void ShelfPage::showBody()
{
    const Body state = body();
    QWidget* view = nullptr;
    switch (state) {
    case Body::Loading:
        view = m_loadingView;
        break;
    case Body::Empty:
        view = m_emptyView;
        break;
    case Body::Busy:
        view = m_busyView;
        break;
    case Body::Grid:
        view = m_grid;
        break;
    }
    if (m_body->currentWidget() != view)
        m_body->setCurrentWidget(view);
    // The books take the focus as they appear, so that a screen reader says the first (or the one just read) and
    // the arrows work from the first key.
    if (state == Body::Grid && isVisible())
        focusMainControl(m_grid);
    Q_EMIT bodyChanged(state);
}

void ShelfPage::setOpeningBook(bool opening)
{
    m_isOpeningBook = opening;
    build();
}

QCoro::Task<> ShelfPage::openBook(BorrowItem book)
{
    QPointer<ShelfPage> self(this);
    m_lastOpened = book.contentCode;
    // Its licence ended with the loan: the book is not shown, whether or not its file has gone yet.
    if (m_context.loanWatch && m_context.loanWatch->standingOf(book).phase == loans::LoanPhase::Ended) {
        showNotice(this, QCoreApplication::translate(pinned::app::texts::kShelfPageContext,
                                                     pinned::app::texts::kLoanEndedNotice));
        m_grid->refreshLoanStandings();
        co_return;
    }
    setOpeningBook(true);
    std::exception_ptr failure;
    try {
        const QString path = store::bookFilePath(m_context.dirs().documentsDirectory(), book.contentCode);
        if (isOpen()) {
            // Made outside the co_await: GCC 12 destroys a capturing lambda inside a co_await expression
            // twice.
            QFuture<bool> check = QtConcurrent::run([path] { return QFileInfo::exists(path); });
            const bool exists = co_await check;
            if (self && isOpen()) {
                if (exists) {
                    PageStack* stack = PageStack::of(this);
                    if (!stack)
                        throw Exception(pinned::app::error::kShelfOffStack);
                    co_await m_context.screens().showBook(*stack, book);
                } else {
                    showNotice(this, tr(pinned::app::texts::kBookFileMissing));
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && isOpen())
        setOpeningBook(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ShelfPage::returnToOnline()
{
    QPointer<ShelfPage> self(this);
    const bool online =
        co_await checkInternetConnection(m_context.hostResolver(), m_context.config.probeHost());
    if (!self || !isOpen())
        co_return;
    if (!online) {
        showNotice(this, tr(pinned::app::texts::kGoOnlineFirst));
        co_return;
    }
    // The page that holds the bookshelf gives way to a fresh home page: the home page itself when the
    // bookshelf is shown inside it (which leaves one home page), otherwise the bookshelf's own page over the
    // browser.
    watchHolder();
    PageStack* stack = PageStack::of(this);
    if (!stack || !m_holder)
        throw Exception(pinned::app::error::kShelfOffStack);
    // A book opened while the probe ran is on top now; replacing it instead would strand the bookshelf.
    if (stack->top() != m_holder)
        co_return;
    m_context.screens().replaceTopWithHome(*stack);
}

void ShelfPage::onBackRequested() { startDetached(handleBackPress()); }

QCoro::Task<bool> ShelfPage::confirmExit() { return showExitConfirmation(this); }

QCoro::Task<> ShelfPage::handleBackPress()
{
    // The answer stands even if this page was replaced while the dialog was open (the dialog belongs to the
    // window): nothing of the page is touched after it.
    ReaderSession* session = m_context.readerSession;
    const QPointer<QWidget> window = this->window();
    const bool confirmed = co_await confirmExit();
    if (confirmed)
        co_await signOutThenExit(window, session);
}

} // namespace lorevane
