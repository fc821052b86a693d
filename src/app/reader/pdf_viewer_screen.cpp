// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_viewer_screen.h"

#include "app/navigator.h"
#include "app/pinned_strings.h"
#include "app/reader/pdf_outline_panel.h"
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
#include "core/logging.h"
#include "core/models/reading_position.h"
#include "core/pinned_strings.h"
#include "core/ports/capture_guard.h"
#include "core/ports/preferences.h"

#include <QApplication>
#include <QHideEvent>
#include <QIODevice>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lorevane {

namespace texts = pinned::app::texts;
namespace objects = pinned::app::objects;

namespace {
// Night reading is one choice for every book.
} // namespace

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
{
    setObjectName(objects::kViewer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new TitleBar(m_book.title, true, this);
    connect(bar, &TitleBar::backClicked, this, &PdfViewerScreen::onBackRequested);
    // Where am I: the page under the view's centre, of how many; a click or Ctrl+G asks for a page to go to.
    m_goTo = new QLineEdit(bar);
    m_goTo->setObjectName(objects::kGoToPage);
    m_goTo->setPlaceholderText(tr(texts::kGoToPage));
    m_goTo->setAccessibleName(tr(texts::kGoToPage));
    m_goTo->setFixedWidth(110);
    m_goTo->setVisible(false);
    bar->addStatus(m_goTo);
    m_pageIndicator = new QToolButton(bar);
    m_pageIndicator->setObjectName(objects::kPageIndicator);
    m_pageIndicator->setAutoRaise(true);
    m_pageIndicator->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pageIndicator->setVisible(false);
    bar->addStatus(m_pageIndicator);
    connect(m_pageIndicator, &QToolButton::clicked, this, &PdfViewerScreen::showGoToField);
    connect(m_goTo, &QLineEdit::returnPressed, this, &PdfViewerScreen::goToTypedPage);
    auto* goToKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    connect(goToKey, &QShortcut::activated, this, &PdfViewerScreen::showGoToField);
    auto* dismiss = new QShortcut(QKeySequence(Qt::Key_Escape), m_goTo, nullptr, nullptr, Qt::WidgetShortcut);
    connect(dismiss, &QShortcut::activated, this, [this] {
        m_goTo->hide();
        m_reader->setFocus();
    });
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
    layout->addWidget(bar);
    m_searchBar = makeSearchBar();
    layout->addWidget(m_searchBar);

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
    m_reader = new PdfReaderView(m_context.readerEngine, m_readerArea);
    m_reader->setAccessibleName(m_book.title);
    m_reader->setAccessibleDescription(m_book.title);
    m_readAloudText = new PdfReadAloudText(m_reader, this);
    m_readAloud->setText(m_readAloudText);
    connect(m_readAloud, &ReadAloud::sentenceChanged, this, &PdfViewerScreen::showSpokenSentence);
    // Another document in the view is another book: what was being read of the last one stops.
    connect(m_reader, &PdfReaderView::documentChanged, m_readAloud, &ReadAloud::stop);
    m_outline = new PdfOutlinePanel(m_reader, m_readerArea);
    m_outline->hide();
    m_readerArea->insertWidget(0, m_outline);
    m_readerArea->setStretchFactor(1, 1);
    m_readerArea->setSizes({280, 720});
    // Left to right: the outline's entries, then the pages.
    setTabOrder(m_outline->tree(), m_reader);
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
    const bool night =
        m_context.preferences &&
        m_context.preferences->getString(pinned::prefs::kNightReadingKey) == pinned::prefs::kNightReadingOn;
    m_night->setChecked(night);
    m_reader->setNightMode(night);
    connect(m_night, &QToolButton::toggled, this, [this](bool on) {
        m_reader->setNightMode(on);
        if (m_context.preferences)
            startDetached(m_context.preferences->setString(pinned::prefs::kNightReadingKey,
                                                           on ? pinned::prefs::kNightReadingOn
                                                              : pinned::prefs::kNightReadingOff));
    });
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(1000);
    connect(m_saveTimer, &QTimer::timeout, this, &PdfViewerScreen::saveReadingPosition);
    connect(m_reader, &PdfReaderView::centrePageChanged, this, &PdfViewerScreen::updatePageIndicator);
    connect(m_reader, &PdfReaderView::layoutChanged, this, &PdfViewerScreen::updatePageIndicator);
    // Saved a moment after the reader stops moving, and when the page closes.
    connect(m_reader->verticalScrollBar(), &QScrollBar::valueChanged, m_saveTimer,
            qOverload<>(&QTimer::start));
    connect(m_reader, &PdfReaderView::zoomChanged, m_saveTimer, qOverload<>(&QTimer::start));
    m_search = new PdfSearch(m_reader, this);
    connect(m_search, &PdfSearch::matchesChanged, this, &PdfViewerScreen::updateSearchResults);
    connect(m_search, &PdfSearch::currentChanged, this, &PdfViewerScreen::updateSearchResults);
    connect(m_find, &QToolButton::clicked, this,
            [this] { m_searchBar->isVisible() ? closeSearchBar() : showSearchBar(); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, &PdfViewerScreen::showSearchBar);
    auto* nextKey = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(nextKey, &QShortcut::activated, this, [this] { searchNext(false); });
    auto* previousKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(previousKey, &QShortcut::activated, this, [this] { searchNext(true); });
    m_body->addWidget(progress);
    m_body->addWidget(m_errorLabel);
    m_body->addWidget(m_readerArea);
    layout->addWidget(m_body, 1);

    // Closing by the back control or removal by a return to online both end here.
    connect(this, &Page::closed, this, &PdfViewerScreen::dispose);

    // Capture is blocked from the start; the book does not wait for the platform's answer.
    startDetached(enableScreenshotPrevention(m_capture));
    startDetached(showBook());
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
    const int pages = m_reader->pageLayout().pageCount();
    const int page = m_reader->centrePage();
    m_pageIndicator->setVisible(pages > 0 && page >= 0);
    if (pages > 0 && page >= 0) {
        const QString where = tr(texts::kPageOfPages).arg(page + 1).arg(pages);
        m_pageIndicator->setText(where);
        // The pages' name is the page being read: a screen reader on the pages says it as the page turns.
        m_reader->setAccessibleName(where);
    }
}

void PdfViewerScreen::showSpokenSentence(int page, const QList<QRectF>& boxes)
{
    m_reader->setReadAloudHighlight(page, boxes);
    if (page < 0 || boxes.isEmpty())
        return;
    QRectF area;
    for (const QRectF& box : boxes)
        area = area.united(box);
    m_reader->revealPageRect(page, area);
}

void PdfViewerScreen::showGoToField()
{
    if (m_reader->pageLayout().pageCount() == 0)
        return;
    m_goTo->setValidator(new QIntValidator(1, m_reader->pageLayout().pageCount(), m_goTo));
    m_goTo->clear();
    m_goTo->show();
    m_goTo->setFocus();
}

void PdfViewerScreen::goToTypedPage()
{
    bool ok = false;
    const int page = m_goTo->text().toInt(&ok);
    if (!ok)
        return;
    m_reader->goToPage(page - 1);
    m_goTo->hide();
    m_reader->setFocus();
}

QWidget* PdfViewerScreen::makeSearchBar()
{
    auto* searchBar = new QWidget(this);
    searchBar->setObjectName(objects::kSearchBar);
    searchBar->setAccessibleName(tr(texts::kFindInBook));
    auto* row = new QHBoxLayout(searchBar);
    row->setContentsMargins(12, 6, 12, 6);
    m_searchField = new QLineEdit(searchBar);
    m_searchField->setObjectName(objects::kSearchField);
    m_searchField->setPlaceholderText(tr(texts::kFindInBook));
    m_searchField->setAccessibleName(tr(texts::kFindInBook));
    m_searchField->setClearButtonEnabled(true);
    // The field's own clear button has only an icon.
    for (QToolButton* clear : m_searchField->findChildren<QToolButton*>()) {
        clear->setAccessibleName(tr(texts::kClearSearch));
        clear->setToolTip(tr(texts::kClearSearch));
    }
    m_searchField->installEventFilter(this);
    m_searchResults = new QLabel(searchBar);
    m_searchResults->setObjectName(objects::kSearchResults);
    m_searchResults->setMinimumWidth(120);
    m_searchResults->setAccessibleName(tr(texts::kSearchResultsName));
    const auto addButton = [&](QStyle::StandardPixmap icon, const QString& name, const QString& objectName) {
        auto* button = new QToolButton(searchBar);
        button->setObjectName(objectName);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(name);
        button->setAccessibleName(name);
        button->setAutoRaise(true);
        row->addWidget(button);
        return button;
    };
    m_searchField->setMaximumWidth(420);
    row->addWidget(m_searchField, 1);
    row->addWidget(m_searchResults);
    connect(addButton(QStyle::SP_ArrowUp, tr(texts::kPreviousMatch), objects::kSearchPrevious),
            &QToolButton::clicked, this, [this] { searchNext(true); });
    connect(addButton(QStyle::SP_ArrowDown, tr(texts::kNextMatch), objects::kSearchNext),
            &QToolButton::clicked, this, [this] { searchNext(false); });
    row->addStretch();
    connect(addButton(QStyle::SP_DialogCloseButton, tr(texts::kCloseFind), objects::kSearchClose),
            &QToolButton::clicked, this, &PdfViewerScreen::closeSearchBar);
    searchBar->setVisible(false);

    // Results follow the typing after a short pause, not at every key.
    m_searchDelay = new QTimer(this);
    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(250);
    connect(m_searchField, &QLineEdit::textEdited, m_searchDelay, qOverload<>(&QTimer::start));
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            m_search->setQuery(QString());
    });
    connect(m_searchDelay, &QTimer::timeout, this, [this] { m_search->setQuery(m_searchField->text()); });
    return searchBar;
}

bool PdfViewerScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            searchNext(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            closeSearchBar();
            return true;
        }
    }
    return Page::eventFilter(watched, event);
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
    m_searchBar->show();
    m_searchField->setFocus();
    m_searchField->selectAll();
    m_search->setQuery(m_searchField->text());
}

void PdfViewerScreen::closeSearchBar()
{
    m_searchDelay->stop();
    m_search->setQuery(QString());
    m_searchBar->hide();
    m_reader->setFocus();
}

void PdfViewerScreen::searchNext(bool backwards)
{
    // F3 with the bar closed brings it back with the last text, searched again.
    if (!m_searchBar->isVisible()) {
        showSearchBar();
        return;
    }
    // Enter before the pause is over searches at once; the first match found is then shown by itself.
    if (m_searchDelay->isActive() || m_search->query() != m_searchField->text().trimmed()) {
        m_searchDelay->stop();
        m_search->setQuery(m_searchField->text());
        return;
    }
    backwards ? m_search->previous() : m_search->next();
}

void PdfViewerScreen::updateSearchResults()
{
    QString text;
    const qsizetype found = m_search->matches().size();
    if (m_search->query().isEmpty())
        text.clear();
    else if (found > 0)
        text = m_search->isCapped() ? tr(texts::kMatchesCapped).arg(found) : tr(texts::kMatches).arg(found);
    else if (m_search->isFinished())
        text = tr(texts::kNotFound);
    else
        text = tr(texts::kSearching);
    m_searchResults->setText(text);
    // Each change is told to screen readers (Qt sends one even for the same text): only real ones.
    const QString name = text.isEmpty() ? tr(texts::kSearchResultsName) : text;
    if (m_searchResults->accessibleName() != name)
        m_searchResults->setAccessibleName(name);
    // Said by a screen reader while the reader types in the field: the field's description is the results.
    if (m_searchField->accessibleDescription() != text)
        m_searchField->setAccessibleDescription(text);
}

void PdfViewerScreen::saveReadingPosition()
{
    m_saveTimer->stop();
    if (!m_context.preferences || !m_reader || !m_reader->document() ||
        m_reader->pageLayout().pageCount() == 0)
        return;
    const ReadingPosition here{m_reader->currentPage(), m_reader->currentPageOffset(), m_reader->zoom()};
    startDetached(m_context.preferences->setString(readingPositionKey(m_book.contentCode), here.toText()));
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
