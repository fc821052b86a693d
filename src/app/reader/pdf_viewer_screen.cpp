// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_viewer_screen.h"

#include "app/navigator.h"
#include "app/pinned_strings.h"
#include "app/reader/open_book.h"
#include "app/reader/pdf_find_bar.h"
#include "app/reader/pdf_outline_panel.h"
#include "app/reader/pdf_page_selector.h"
#include "app/reader/pdf_read_aloud_text.h"
#include "app/reader/pdf_reader_view.h"
#include "app/reader/pdf_search.h"
#include "app/reader/read_aloud.h"
#include "app/reader/read_aloud_controls.h"
#include "app/ui/busy_indicator.h"
#include "app/ui/notice.h"
#include "app/ui/page_stack.h"
#include "app/ui/title_bar.h"
#include "core/async.h"
#include "core/connectivity_probe.h"
#include "core/loans/loan_watch.h"
#include "core/logging.h"
#include "core/models/reading_position.h"
#include "core/pinned_strings.h"
#include "core/ports/capture_guard.h"
#include "core/ports/preferences.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHideEvent>
#include <QIODevice>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lorevane {

namespace texts = pinned::app::texts;
namespace objects = pinned::app::objects;

struct PdfViewerScreen::CaptureState {
    CaptureGuard* guard = nullptr;
    bool capturePrevented = false;
    bool disposed = false;
};

PdfViewerScreen::PdfViewerScreen(const AppContext& context, BorrowItem book, QWidget* parent)
    : Page(parent)
    , m_context(context)
    , m_book(std::move(book))
    , m_capture(std::make_shared<CaptureState>(CaptureState{context.captureGuard}))
    , m_openBook(new OpenBook(context.readerEngine))
{
    setObjectName(objects::kViewer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTitleBar());
    m_findBar = new PdfFindBar(this);
    layout->addWidget(m_findBar);
    layout->addWidget(createBody(), 1);
    connectReader();
    connectFind();
    connectReadAloud();
    connectNightReading();
    connectReadingPosition();
    // Last among the children, so that every widget observing the book goes before it.
    m_openBook->setParent(this);

    // Closing by the back control or removal by a return to online both end here.
    connect(this, &Page::closed, this, &PdfViewerScreen::dispose);
    // The loan ended while the book is open: it closes before its file and keys go, and says why.
    if (LoanWatch* watch = m_context.loanWatch)
        connect(watch, &LoanWatch::loansEnding, this, [this](const QStringList& codes) {
            PageStack* stack = PageStack::of(this);
            if (!codes.contains(m_book.contentCode) || !stack || stack->top() != this)
                return;
            stack->pop();
            if (Page* below = stack->top())
                showNotice(below, QCoreApplication::translate(pinned::app::texts::kShelfPageContext,
                                                              pinned::app::texts::kLoanEndedNotice));
        });

    // Capture is blocked from the start; the book does not wait for the platform's answer.
    startDetached(enableScreenshotPrevention(m_capture));
    startDetached(showBook());
}

TitleBar* PdfViewerScreen::createTitleBar()
{
    auto* bar = new TitleBar(m_book.title, true, this);
    connect(bar, &TitleBar::backClicked, this, &PdfViewerScreen::onBackRequested);
    // Where am I: the page under the view's centre, of how many; a click or Ctrl+G asks for a page to go to.
    m_pageSelector = new PdfPageSelector(this, bar);
    bar->addStatus(m_pageSelector);
    m_find = bar->addAction(QIcon(QStringLiteral(":/icons/search.svg")), tr(texts::kFindInBook),
                            objects::kFindButton);
    // The book's outline beside the reader, once the book turns out to have one.
    m_outlineButton = bar->addAction(QIcon(QStringLiteral(":/icons/outline.svg")), tr(texts::kOutlineButton),
                                     objects::kOutlineButton);
    m_outlineButton->setCheckable(true);
    m_outlineButton->setVisible(false);
    // Night reading, remembered for the whole application.
    m_night = bar->addAction(QIcon(QStringLiteral(":/icons/night.svg")), tr(texts::kNightMode),
                             objects::kNightModeButton);
    m_night->setCheckable(true);
    // Read aloud starts at the page under the view's centre, the one being read.
    m_readAloud = new ReadAloud(m_context.speech, this);
    m_readAloudControls = new ReadAloudControls(
        m_readAloud, bar, this, [this] { return m_reader ? std::max(0, m_reader->centrePage()) : 0; });
    m_returnOnline = bar->addReturnOnlineAction();
    connect(m_returnOnline, &QToolButton::clicked, this, [this] { startDetached(returnToOnline()); });
    return bar;
}

QStackedWidget* PdfViewerScreen::createBody()
{
    m_body = new QStackedWidget(this);
    auto* progress = new QWidget(m_body);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->addStretch();
    progressLayout->addWidget(new BusyIndicator(progress), 0, Qt::AlignHCenter);
    progressLayout->addStretch();
    m_errorLabel = new QLabel(m_body);
    m_errorLabel->setObjectName(objects::kViewerErrorText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_readerArea = new QSplitter(Qt::Horizontal, m_body);
    m_readerArea->setObjectName(objects::kReaderArea);
    m_readerArea->setChildrenCollapsible(false);
    m_reader = new PdfReaderView(m_openBook, m_readerArea);
    m_reader->setAccessibleName(m_book.title);
    m_reader->setAccessibleDescription(m_book.title);
    m_outline = new PdfOutlinePanel(m_openBook, m_readerArea);
    m_outline->hide();
    m_readerArea->insertWidget(0, m_outline);
    m_readerArea->setStretchFactor(1, 1);
    m_readerArea->setSizes({280, 720});
    // Left to right: the outline's entries, then the pages.
    setTabOrder(m_outline->tree(), m_reader);
    m_body->addWidget(progress);
    m_body->addWidget(m_errorLabel);
    m_body->addWidget(m_readerArea);
    return m_body;
}

void PdfViewerScreen::connectReader()
{
    connect(m_pageSelector, &PdfPageSelector::pageChosen, this,
            [this](int page) { m_reader->goToPage(page); });
    connect(m_pageSelector, &PdfPageSelector::fieldClosed, this, [this] { m_reader->setFocus(); });
    connect(m_openBook, &OpenBook::centrePageChanged, this, &PdfViewerScreen::updatePageIndicator);
    connect(m_reader, &PdfReaderView::layoutChanged, this, &PdfViewerScreen::updatePageIndicator);
    connect(m_outline, &PdfOutlinePanel::placeChosen, m_reader, &PdfReaderView::goToPageTop);
    connect(m_outline, &PdfOutlinePanel::dismissed, this, [this] { m_reader->setFocus(); });
    connect(m_outline, &PdfOutlinePanel::outlineChanged, this, [this](bool available) {
        m_outlineButton->setVisible(available);
        if (!available)
            m_outlineButton->setChecked(false);
    });
    connect(m_outlineButton, &QToolButton::toggled, this, [this](bool on) {
        const bool hadFocus = m_outline->isAncestorOf(QApplication::focusWidget());
        m_outline->setVisible(on);
        if (on)
            m_outline->tree()->setFocus();
        else if (hadFocus)
            m_reader->setFocus();
    });
}

void PdfViewerScreen::connectFind()
{
    m_search = m_openBook->search();
    m_findBar->setSearch(m_search);
    connect(m_findBar, &PdfFindBar::dismissed, this, [this] { m_reader->setFocus(); });
    connect(m_find, &QToolButton::clicked, this,
            [this] { m_findBar->isVisible() ? closeSearchBar() : showSearchBar(); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, &PdfViewerScreen::showSearchBar);
    auto* nextKey = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(nextKey, &QShortcut::activated, this, [this] { searchNext(false); });
    auto* previousKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(previousKey, &QShortcut::activated, this, [this] { searchNext(true); });
}

void PdfViewerScreen::connectReadAloud()
{
    m_readAloudText = new PdfReadAloudText(m_openBook, this);
    m_readAloud->setText(m_readAloudText);
    connect(m_readAloud, &ReadAloud::sentenceChanged, this, &PdfViewerScreen::showSpokenSentence);
    // Another document is another book: what was being read of the last one stops.
    connect(m_openBook, &OpenBook::documentChanged, m_readAloud, &ReadAloud::stop);
}

void PdfViewerScreen::connectNightReading()
{
    const bool night =
        m_context.preferences &&
        m_context.preferences->getString(pinned::prefs::kNightReadingKey) == pinned::prefs::kNightReadingOn;
    m_night->setChecked(night);
    m_openBook->setNightMode(night);
    connect(m_night, &QToolButton::toggled, this, [this](bool on) {
        m_openBook->setNightMode(on);
        if (m_context.preferences)
            startDetached(m_context.preferences->setString(pinned::prefs::kNightReadingKey,
                                                           on ? pinned::prefs::kNightReadingOn
                                                              : pinned::prefs::kNightReadingOff));
    });
}

void PdfViewerScreen::connectReadingPosition()
{
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(1000);
    connect(m_saveTimer, &QTimer::timeout, this, &PdfViewerScreen::saveReadingPosition);
    // Saved a moment after the reader stops moving, and when the page closes.
    connect(m_openBook, &OpenBook::positionChanged, m_saveTimer, qOverload<>(&QTimer::start));
}

PdfViewerScreen::~PdfViewerScreen()
{
    dispose();
    // Silent before the view goes: nothing is left waiting for the pages' text.
    m_readAloud->setText(nullptr);
    // Nothing waits here for the reader's worker: a page it is drawing holds the document and the book it reads
    // from, and the last of them to let go frees the document, then the book, which wipes what it decrypted.
}

bool PdfViewerScreen::capturePrevented() const { return m_capture->capturePrevented; }

QString PdfViewerScreen::errorText() const
{
    return m_bodyState == Body::Error ? m_errorLabel->text() : QString();
}

void PdfViewerScreen::showBody(Body body)
{
    m_bodyState = body;
    switch (body) {
    case Body::Decrypting:
        m_body->setCurrentIndex(0);
        break;
    case Body::Error:
        m_body->setCurrentWidget(m_errorLabel);
        break;
    case Body::Viewer:
        m_body->setCurrentWidget(m_readerArea);
        m_reader->setFocus();
        break;
    }
    Q_EMIT bodyChanged(body);
}

QCoro::Task<> PdfViewerScreen::showBook()
{
    QPointer<PdfViewerScreen> self(this);
    std::unique_ptr<QIODevice> pdf;
    std::exception_ptr failure;
    try {
        if (!m_context.openBook)
            throw PlatformException(pinned::error::kChannelError, pinned::error::kNoBookStore);
        QCoro::Task<std::unique_ptr<QIODevice>> opening = m_context.openBook(m_book.contentCode);
        pdf = co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return; // the book, if it opened, closes with pdf
    if (failure) {
        m_errorLabel->setText(tr(texts::kViewerError) + describeError(failure));
        showBody(Body::Error);
        co_return;
    }
    showDocument(std::move(pdf));
}

void PdfViewerScreen::showDocument(std::unique_ptr<QIODevice> pdf)
{
    m_pdf = std::move(pdf);
    // The reader shows its own message for a damaged file. A book read before opens where the reader left it.
    // The document reads the device where it needs to (a random-access device is never copied whole).
    ReadingPosition start;
    if (m_context.preferences)
        if (const auto text = m_context.preferences->getString(readingPositionKey(m_book.contentCode)))
            start = ReadingPosition::fromText(*text).value_or(ReadingPosition{});
    m_reader->openDocument(m_pdf, start.page, start.offset, start.zoom);
    showBody(Body::Viewer);
}

void PdfViewerScreen::updatePageIndicator()
{
    m_pageSelector->setPosition(m_openBook->centrePage(), m_openBook->pageCount());
    const QString where = m_pageSelector->text();
    // The pages' name is the page being read: a screen reader on the pages says it as the page turns.
    if (!where.isEmpty())
        m_reader->setAccessibleName(where);
}

QToolButton* PdfViewerScreen::pageIndicator() const { return m_pageSelector->indicator(); }

QLineEdit* PdfViewerScreen::goToField() const { return m_pageSelector->field(); }

void PdfViewerScreen::showGoToField() { m_pageSelector->openField(); }

void PdfViewerScreen::showSpokenSentence(int page, const QList<QRectF>& boxes)
{
    m_openBook->setSpokenSentence(page, boxes);
    if (page < 0 || boxes.isEmpty())
        return;
    QRectF area;
    for (const QRectF& box : boxes)
        area = area.united(box);
    m_reader->revealPageRect(page, area);
}

QLineEdit* PdfViewerScreen::searchField() const { return m_findBar->field(); }

QLabel* PdfViewerScreen::searchResultsLabel() const { return m_findBar->resultsLabel(); }

void PdfViewerScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape that no control inside took (the find bar and the page field close themselves, the pages clear a
    // selection first) leaves the book, as the back control does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        onBackRequested();
        return;
    }
    Page::keyPressEvent(event);
}

void PdfViewerScreen::hideEvent(QHideEvent* event)
{
    // Covered by another page (another book, a return to the shelf): it reads no more. A minimised window
    // keeps reading.
    if (!event->spontaneous())
        m_readAloud->stop();
    Page::hideEvent(event);
}

void PdfViewerScreen::showSearchBar()
{
    if (m_bodyState != Body::Viewer)
        return;
    m_findBar->open();
}

void PdfViewerScreen::closeSearchBar() { m_findBar->dismiss(); }

void PdfViewerScreen::searchNext(bool backwards)
{
    // F3 with the bar closed brings it back with the last text, searched again.
    if (!m_findBar->isVisible()) {
        showSearchBar();
        return;
    }
    m_findBar->step(backwards);
}

void PdfViewerScreen::saveReadingPosition()
{
    m_saveTimer->stop();
    if (!m_context.preferences || !m_openBook->document() || m_openBook->pageCount() == 0)
        return;
    startDetached(m_context.preferences->setString(readingPositionKey(m_book.contentCode),
                                                   m_openBook->position().toText()));
}

void PdfViewerScreen::dispose()
{
    if (m_disposed)
        return;
    saveReadingPosition();
    m_readAloud->stop();
    m_disposed = true;
    m_capture->disposed = true;
    startDetached(disableScreenshotPrevention(m_capture));
}

QCoro::Task<> PdfViewerScreen::enableScreenshotPrevention(std::shared_ptr<CaptureState> state)
{
    CaptureGuard& guard = AppContext::require(state->guard, pinned::app::error::kCaptureGuard);
    const bool blocked = co_await guard.block();
    if (!blocked)
        co_return;
    state->capturePrevented = true;
    qCDebug(lcViewer).noquote() << pinned::app::log::kViewerCaptureBlocked;
    // The page closed while the platform was answering: nothing else would lift the block now.
    if (state->disposed)
        co_await disableScreenshotPrevention(state);
}

QCoro::Task<> PdfViewerScreen::disableScreenshotPrevention(std::shared_ptr<CaptureState> state)
{
    if (!state->capturePrevented)
        co_return;
    CaptureGuard& guard = AppContext::require(state->guard, pinned::app::error::kCaptureGuard);
    const bool unblocked = co_await guard.unblock();
    if (!unblocked)
        co_return;
    state->capturePrevented = false;
    qCDebug(lcViewer).noquote() << pinned::app::log::kCaptureAllowed;
}

QCoro::Task<> PdfViewerScreen::returnToOnline()
{
    QPointer<PdfViewerScreen> self(this);
    const bool online =
        co_await checkInternetConnection(m_context.hostResolver(), m_context.config.probeHost());
    if (!self || m_disposed)
        co_return;
    if (!online) {
        showNotice(this, tr(texts::kViewerGoOnlineFirst));
        co_return;
    }
    PageStack* stack = PageStack::of(this);
    if (!stack)
        throw Exception(pinned::app::error::kViewerOffStack);
    // Everything below goes too (the bookshelf, and the browser under a bookshelf pushed over it).
    m_context.screens().startOverAtHome(*stack);
}

} // namespace lorevane
