// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The protected viewer page and its reader: decryption errors, a real document, selection, zoom, page keys,
// capture blocking, the return to online mode, the page count and the place kept between openings, and links.
#include "app/reader/pdf_reader_view.h"
#include "app/reader/pdf_viewer_screen.h"
#include "app/shelf/book_grid_view.h"
#include "app/shelf/shelf_page.h"
#include "app/shell/home_page.h"
#include "app/ui/page_stack.h"
#include "core/services/book_service.h"
#include "core/store/book_file_device.h"
#include "core/store/book_file_writer.h"
#include "core/store/store_layout.h"

#include "core/models/reading_position.h"
#include "support/log_capture.h"
#include "support/offline_fakes.h"
#include "support/pdf_samples.h"
#include "support/shown_text.h"
#include "support/task_helpers.h"
#include "support/viewer_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace lorevane;
using Body = PdfViewerScreen::Body;
using test::kSampleLineStep;
using test::kSampleTop;
using test::ViewerTest;

namespace {

QPointF onLine(int line, qreal x) { return {x, qreal(kSampleTop + line * kSampleLineStep - 5)}; }

// Delivers one mouse event through sendEvent, which returns only after the widget has handled it,
// so callers can check the result on the next line. The position is in the target's own
// coordinates. The buttons are those held once the event has happened: left for a press and for
// the moves of a drag, none for a release or a hover.
void sendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Presses at one position of a page, moves in two steps to the other and releases there.
void drag(PdfReaderView* reader, PdfPagePoint from, PdfPagePoint to)
{
    // Both ends are mapped before the press, with the scroll position and zoom the view has then.
    // Points outside the visible part would land outside the viewport.
    const QPointF a = reader->viewportPointOf(from);
    const QPointF b = reader->viewportPointOf(to);
    sendMouse(reader->viewport(), QEvent::MouseButtonPress, a, Qt::LeftButton);
    // The halfway stop makes the drag pass over the pages between its ends: from (100, 50) to
    // (200, 90) it moves through (150, 70) first.
    sendMouse(reader->viewport(), QEvent::MouseMove, (a + b) / 2, Qt::LeftButton);
    sendMouse(reader->viewport(), QEvent::MouseMove, b, Qt::LeftButton);
    sendMouse(reader->viewport(), QEvent::MouseButtonRelease, b, Qt::NoButton);
}

TEST_F(ViewerTest, MissingKeysShowTheExactErrorText)
{
    PdfViewerScreen* viewer = open(QStringLiteral("NOKEYS-7"));
    // Checked before anything runs the event loop: the answer about the keys arrives in a later
    // turn, so the page has to start out as decrypting.
    EXPECT_EQ(viewer->body(), Body::Decrypting);
    ASSERT_TRUE(test::waitUntil([&] { return viewer->body() == Body::Error; }));
    EXPECT_EQ(viewer->errorText(),
              QStringLiteral("Error: Exception: Encryption keys not found for file: NOKEYS-7"));
    EXPECT_TRUE(viewer->findChild<QLabel*>(QStringLiteral("viewerErrorText"))->isVisible());
    EXPECT_EQ(stack->top(), viewer) << "the page stays; its back control returns to the bookshelf";
}

// The store itself behind the page, as the application wires it: the key pair in the secure store, the file
// written by the store's writer, the book read from it through the decrypting device.
QCoro::Task<std::unique_ptr<QIODevice>> openWithTheStore(test::OfflineServices* services, QString code)
{
    // The service is a local of the coroutine and so lives in its frame. The opening is awaited
    // here, not handed back to the caller, which keeps the service alive until the opening has
    // finished.
    BookService service(services->context.config, services->store, services->dirs);
    QCoro::Task<std::unique_ptr<QIODevice>> opening = service.openPdf(std::move(code));
    co_return co_await std::move(opening);
}

TEST_F(ViewerTest, AStoredBookIsReadThroughTheDecryptingDeviceOrShowsTheStoresError)
{
    // Replaces the fixture's way of opening books, so it has to come before the first open() of
    // this test.
    services.context.openBook = [this](QString code) { return openWithTheStore(&services, std::move(code)); };
    const store::BookKeys keys = store::BookKeys::generate();
    // Puts one book's parts in place, each of them optional, so that a missing key pair and a
    // missing file can be told apart. Inside and after this lambda store:: still names the
    // namespace, because C++ ignores variables when it looks up a name before "::".
    const auto store = [&](const QString& code, const QByteArray& file, bool writeKeys) {
        if (writeKeys) {
            test::await(services.store.write(store::encryptKeyKey(code), keys.keyBase64()));
            test::await(services.store.write(store::encryptIvKey(code), keys.ivBase64()));
        }
        // A null array means that no file is written. The keys have been stored by then, which
        // leaves a book with keys and nothing to decrypt.
        if (file.isNull())
            return;
        const QString path = store::bookFilePath(services.dirs.documentsDirectory(), code);
        // Content that begins as a PDF goes through the encrypting writer with the same key pair.
        // Anything else is put on disk byte for byte, which is how a file of a wrong length comes
        // about.
        if (file.startsWith("%PDF")) {
            store::BookFileWriter writer(path, keys);
            test::await(writer.write(file));
            test::await(writer.finish());
        } else {
            QFile out(path);
            // ASSERT_TRUE needs a function that returns void, and on failure it leaves this lambda
            // only, not the test. The file is closed when it goes out of scope, before any book is
            // opened.
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
    };
    // The four books differ in one thing at a time: GOOD has keys and file, NOKEYS has the file
    // only, CUT has keys and 20 raw bytes (one block of 16 and 4 over), and NOFILE has the keys
    // only.
    store(QStringLiteral("GOOD"), test::makeSamplePdf(3, 5), true);
    store(QStringLiteral("NOKEYS"), test::makeSamplePdf(3, 5), false);
    store(QStringLiteral("CUT"), QByteArray(20, 'x'), true);
    store(QStringLiteral("NOFILE"), QByteArray(), true);

    PdfViewerScreen* viewer = open(QStringLiteral("GOOD"));
    ASSERT_TRUE(test::waitUntil([&] { return viewer->body() == Body::Viewer; }));
    // The viewer body appears before the pages are drawn, so the rendering needs a wait of its
    // own.
    ASSERT_TRUE(test::waitUntil([&] { return viewer->reader()->isPageRendered(0); }));
    EXPECT_EQ(viewer->reader()->document()->pageCount(), 3);
    // The last page's text comes from the far end of the file.
    EXPECT_TRUE(viewer->reader()->document()->text(2).plainText().contains(test::sampleLine(2, 4)));

    const struct {
        const char* code;
        const char* error;
    } failures[] = {
        {"NOKEYS", "Error: Exception: Encryption keys not found for file: NOKEYS"},
        {"CUT",
         "Error: FormatException: The encrypted book file's length (20 bytes) is not a multiple of 16"},
        {"NOFILE", "Error: FileSystemException: Cannot open file"},
    };
    // The failed pages are left on the stack, and each opening puts the next one above them. The
    // code is added to the assertion's message because the loop would otherwise not tell which
    // book was stuck.
    for (const auto& c : failures) {
        PdfViewerScreen* failed = open(QString::fromLatin1(c.code));
        ASSERT_TRUE(test::waitUntil([&] { return failed->body() == Body::Error; })) << c.code;
        // Only the start is compared, so whatever detail the store adds after it is left open. The
        // first two messages do pin the book code and the length of 20.
        EXPECT_TRUE(failed->errorText().startsWith(QString::fromLatin1(c.error)))
            << failed->errorText().toStdString();
    }
}

TEST_F(ViewerTest, TitleBarShowsTheBookTitleABackControlAndTheReturnToOnlineButton)
{
    PdfViewerScreen* viewer = open();
    EXPECT_EQ(viewer->findChild<QLabel*>(QStringLiteral("titleText"))->text(), QStringLiteral("Judul Buku"));
    auto* back = viewer->findChild<QToolButton*>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(viewer->returnOnlineButton()->toolTip(),
              QStringLiteral("Klik disini untuk kembali mode Online"));
    // A QPointer turns null when its object is deleted, so the wait below can watch the page go
    // without using a dangling pointer.
    QPointer<PdfViewerScreen> guard(viewer);
    back->click();
    // The page leaves the stack during the click itself, while its deletion may follow later. That
    // is why the depth is checked at once and the deletion is waited for.
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(waitGone(guard));
}

TEST_F(ViewerTest, ABookTitleThatLooksLikeMarkupIsShownAsWritten)
{
    // Built by hand because the title matters here, and open() is given a book code at most.
    auto* viewer =
        new PdfViewerScreen(services.context, test::book(QStringLiteral("BOOK"), test::kMarkupTitle));
    stack->push(viewer);
    const QLabel* title = viewer->findChild<QLabel*>(QStringLiteral("titleText"));
    ASSERT_TRUE(title);
    // The label's text format goes into the comparison together with its text: the same string
    // reads differently as rich text and as plain text, and what the reader of the title sees is
    // what has to match.
    EXPECT_EQ(test::shownText(title->text(), title->textFormat()), test::kMarkupTitle);
}

TEST_F(ViewerTest, ARealDocumentOpensAtPageOneZoomOneAtTheTop)
{
    PdfReaderView* reader = openReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->document()->pageCount(), 3);
    EXPECT_EQ(reader->pageLayout().pageCount(), 3);
    EXPECT_DOUBLE_EQ(reader->zoom(), 1);
    EXPECT_EQ(reader->verticalScrollBar()->value(), 0);
    EXPECT_EQ(reader->currentPage(), 0);
    // Pages are stacked with a gap of 4 between the bottom of one and the top of the next,
    // measured here at zoom 1.
    EXPECT_DOUBLE_EQ(reader->pageLayout().pageRect(1).top() - reader->pageLayout().pageRect(0).bottom(), 4);
    // Opening and showing the book takes a single decryption; a second one would mean that the
    // page asked for the file again.
    EXPECT_EQ(services.decryptions, 1);
}

TEST_F(ViewerTest, DraggingSelectsTheTextThePagesTextHoldsThereAndCtrlCCopiesIt)
{
    PdfReaderView* reader = openReader();
    ASSERT_NE(reader, nullptr);
    ReaderDocument* document = reader->document();

    drag(reader, {0, onLine(1, 120)}, {0, onLine(3, 200)});
    // The expected text comes from the document with the same two page points, without going
    // through the viewport. An equal result shows that the view maps mouse positions back to the
    // right places on the page.
    const QString expected = document->text(0).between(onLine(1, 120), onLine(3, 200)).text;
    // Without this check, two empty strings would count as a match.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(reader->selectedText(), expected);
    ASSERT_EQ(reader->selection().pages.size(), 1);
    EXPECT_FALSE(reader->selection().pages[0].bounds.isEmpty()) << "outlines to highlight";

    // Emptied first, so that text left on the clipboard by something else cannot pass for the
    // copy.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(reader, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    // The whole first page, from above its text to below it.
    drag(reader, {0, {1, 1}}, {0, {419, 594}});
    EXPECT_EQ(reader->selectedText(), document->text(0).plainText());

    // A click without a drag clears the selection.
    const QPointF at = reader->viewportPointOf({0, onLine(0, 100)});
    sendMouse(reader->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(reader->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_TRUE(reader->selection().isEmpty());
}

TEST_F(ViewerTest, ZoomGoesFromOneToThreeByWheelKeysAndPinch)
{
    PdfReaderView* reader = openReader();
    ASSERT_NE(reader, nullptr);
    QWidget* viewport = reader->viewport();
    const QPointF anchor(300, 200);
    // Remembers which spot of the page lies under the pointer before the zoom. Mapping it back
    // afterwards shows how far it has moved.
    const PdfPagePoint under = reader->pagePointAt(anchor);

    // An angle delta of 120 is one notch of a usual mouse wheel. With Ctrl held it zooms, here
    // from 1 to 1.25, and does not scroll.
    QWheelEvent wheel(anchor, viewport->mapToGlobal(anchor), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    EXPECT_DOUBLE_EQ(reader->zoom(), 1.25);
    // Still narrower than the viewport, so the page stays centred: only its height keeps the point in place.
    ASSERT_LT(reader->pageLayout().contentSize().width(), viewport->width() + 1);
    EXPECT_NEAR(reader->viewportPointOf(under).y(), anchor.y(), 1.0) << "the point under the pointer stays";

    // Taken anew because the centring let the earlier point slide sideways: only the spot under
    // the pointer now can be expected to stay there in both directions.
    const PdfPagePoint underNow = reader->pagePointAt(anchor);
    // The gesture's value is the change relative to the present zoom, so 0.2 multiplies it by 1.2:
    // 1.25 * 1.2 = 1.5. Adding it would give 1.45.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, anchor,
                              anchor, viewport->mapToGlobal(anchor), 0.2, QPointF());
    QCoreApplication::sendEvent(viewport, &pinch);
    EXPECT_DOUBLE_EQ(reader->zoom(), 1.5);
    ASSERT_GT(reader->pageLayout().contentSize().width(), viewport->width())
        << "wider now: it scrolls sideways";
    const QPointF stayed = reader->viewportPointOf(underNow);
    // The content is wider than the viewport from here on, so horizontal scrolling can hold the x
    // as well. One unit of tolerance allows for scroll bars that hold whole numbers.
    EXPECT_NEAR(stayed.x(), anchor.x(), 1.0);
    EXPECT_NEAR(stayed.y(), anchor.y(), 1.0);

    // The presses go on after the limit is reached, so the zoom has to stay at 3 exactly and
    // neither overshoot nor wrap round.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(reader, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(reader->zoom(), 3) << "no further than 3";
    // The current page must also get its picture at the largest zoom, not just its layout.
    EXPECT_TRUE(test::waitUntil([&] { return reader->isPageRendered(reader->currentPage()); }));
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(reader, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(reader->zoom(), 1) << "no smaller than 1";
}

TEST_F(ViewerTest, PageKeysScrollSmoothlyToTheirTargets)
{
    PdfReaderView* reader = openReader();
    ASSERT_NE(reader, nullptr);
    QScrollBar* bar = reader->verticalScrollBar();
    // With nothing to scroll, the top would also be the end, and the waits below would hold
    // without any movement.
    ASSERT_GT(bar->maximum(), 0);

    QTest::keyClick(reader, Qt::Key_PageDown);
    // Read straight after the key, before the animation has had time to go far. A jump would
    // already be past half a page step here.
    EXPECT_LT(bar->value(), bar->pageStep() / 2) << "animated, not a jump";
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() > bar->pageStep() / 2; }));
    QTest::keyClick(reader, Qt::Key_End);
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() == bar->maximum(); }));
    // Pages count from 0, so 2 is the last of the three.
    EXPECT_EQ(reader->currentPage(), 2);
    EXPECT_TRUE(test::waitUntil([&] { return reader->isPageRendered(2); }));
    QTest::keyClick(reader, Qt::Key_Home);
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() == 0; }));
    // The two keys follow each other with no wait between them, so PageUp arrives while the first
    // scrolling has barely begun. Together they must leave the view at the top.
    QTest::keyClick(reader, Qt::Key_PageDown);
    QTest::keyClick(reader, Qt::Key_PageUp);
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() == 0; }));
}

// A book the engine cannot read, and a sound one where the host gave the viewer no engine, show the same message.
TEST_F(ViewerTest, ADamagedDocumentOrAMissingEngineShowsTheReadersOwnMessage)
{
    // The header looks like a PDF but the body cannot be parsed, so the bytes reach the reader
    // without trouble and fail only when the engine loads them.
    services.pdfs.insert(QStringLiteral("BROKEN"), QByteArray("%PDF-1.7\nthis is not a pdf body"));
    QStringList shown;
    // The order matters: the engine is taken away in the second round and not given back, so the
    // damaged book has to come first.
    for (const bool withEngine : {true, false}) {
        SCOPED_TRACE(withEngine ? "a damaged book" : "no engine");
        if (!withEngine)
            services.context.readerEngine = nullptr;
        PdfViewerScreen* viewer = open(withEngine ? QStringLiteral("BROKEN") : QStringLiteral("BOOK"));
        // The page shows its viewer body, not its error body, because fetching the bytes worked.
        // The failure belongs to the reader, which reports it inside that body.
        ASSERT_TRUE(test::waitUntil([&] { return viewer->body() == Body::Viewer; }));
        EXPECT_TRUE(test::waitUntil([&] { return viewer->reader()->hasDocumentError(); }))
            << "loaded on a worker";
        EXPECT_EQ(viewer->reader()->document(), nullptr);
        auto* message = viewer->reader()->findChild<QLabel*>(QStringLiteral("pdfErrorText"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->isVisible());
        EXPECT_FALSE(message->text().isEmpty());
        shown << message->text();
    }
    // Each round has already required a text that is not empty, so equality here means one shared
    // message and not two blank ones.
    EXPECT_EQ(shown.constFirst(), shown.constLast());
}

TEST_F(ViewerTest, CaptureIsBlockedWhileOpenAndUnblockedOnClose)
{
    // Created before the page, since the line about the capture is written while the page opens.
    test::LogCapture log;
    PdfViewerScreen* viewer = open();
    ASSERT_TRUE(test::waitUntil([&] { return viewer->capturePrevented(); }));
    // Compares the whole list for this log category, so a second line, or the same one twice,
    // fails as well.
    EXPECT_EQ(log.lines("lorevane.viewer"), QStringList{"Screenshot prevention enabled for PDF viewer"});
    EXPECT_EQ(services.capture.blocks, 1);
    EXPECT_EQ(services.capture.unblocks, 0);

    stack->pop();
    // The unblocking ends after the pop has returned, so its log line is waited for before the
    // calls are counted.
    ASSERT_TRUE(
        test::waitUntil([&] { return log.contains(QStringLiteral("Screenshot prevention disabled")); }));
    EXPECT_EQ(services.capture.unblocks, 1);
}

TEST_F(ViewerTest, ARefusedBlockShowsTheBookAndSkipsTheUnblock)
{
    // Set before the page opens, because the page asks for the block as part of opening.
    services.capture.blockAnswer = false;
    test::LogCapture log;
    PdfViewerScreen* viewer = open();
    // Waits for both, in whichever order they come: the refused request must have been made, and
    // the book must be shown all the same.
    ASSERT_TRUE(
        test::waitUntil([&] { return services.capture.blocks == 1 && viewer->body() == Body::Viewer; }));
    QPointer<PdfViewerScreen> guard(viewer);
    stack->pop();
    ASSERT_TRUE(waitGone(guard));
    // A condition that never holds runs the event loop until the limit of 50 is used up. A wrong
    // unblock that comes late gets its chance to happen before the count is checked.
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(services.capture.unblocks, 0);
    EXPECT_TRUE(log.lines("lorevane.viewer").isEmpty());
}

TEST_F(ViewerTest, ABlockConfirmedAfterThePageClosedIsLiftedAgain)
{
    // Holds the answer to the block back long enough for the page to be opened and popped before
    // it arrives.
    services.capture.blockDelayMs = 100;
    test::LogCapture log;
    open();
    // No wait after open(), so the request is still unanswered when its page goes. The answer then
    // has to be handled without the page, or the block would outlast it.
    stack->pop();
    ASSERT_TRUE(test::waitUntil([&] { return services.capture.unblocks == 1; }));
    EXPECT_TRUE(
        test::waitUntil([&] { return log.contains(QStringLiteral("Screenshot prevention disabled")); }));
}

TEST_F(ViewerTest, ReturnToOnlineWhileOfflineKeepsTheBook)
{
    services.setOnline(false);
    PdfReaderView* reader = openReader();
    ASSERT_NE(reader, nullptr);
    // openReader() hands out the reader only, so the screen around it is taken from the top of the
    // stack.
    auto* viewer = qobject_cast<PdfViewerScreen*>(stack->top());
    viewer->returnOnlineButton()->click();
    ASSERT_TRUE(test::waitUntil([&] {
        // Several notices may exist at a time and the newest is the last one. The check for an
        // empty list has to come first, since last() needs at least one element.
        const auto notices = viewer->findChildren<QLabel*>(QStringLiteral("notice"));
        return !notices.isEmpty() &&
               notices.last()->text() ==
                   QLatin1String("Pastikan terhubung ke internet untuk kembali ke mode online");
    }));
    EXPECT_EQ(stack->top(), viewer);
    EXPECT_EQ(viewer->body(), Body::Viewer);
}

TEST_F(ViewerTest, ReturnToOnlineLeavesOneHomePageAndUnblocksCapture)
{
    // The browser, the bookshelf pushed over it, and the viewer the bookshelf opened.
    services.shelf.books = {test::book("BOOK")};
    services.writeBookFile(QStringLiteral("BOOK"));
    // A plain page takes the browser's place: only its position beneath the bookshelf matters
    // here.
    stack->push(new Page);
    auto* shelf = new ShelfPage(services.context);
    stack->push(shelf);
    // The cell's rectangle is of use only once the grid is showing the book.
    ASSERT_TRUE(test::waitUntil([&] { return shelf->body() == ShelfPage::Body::Grid; }));
    const QPointF at = shelf->grid()->cellRect(0).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // A scroll area gets its mouse events through its viewport, and the cell's rectangle is used
    // in those same coordinates.
    QCoreApplication::sendEvent(shelf->grid()->viewport(), &press);
    QCoreApplication::sendEvent(shelf->grid()->viewport(), &release);
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<PdfViewerScreen*>(stack->top()) != nullptr; }));
    auto* viewer = qobject_cast<PdfViewerScreen*>(stack->top());
    // The block must be confirmed before leaving, so that the single unblock expected below
    // answers a block that was really in force.
    ASSERT_TRUE(test::waitUntil([&] { return viewer->capturePrevented(); }));
    // Taken after the bookshelf has loaded, so any later rise means that it read its list again.
    const int readsBefore = services.shelf.lists;

    viewer->returnOnlineButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<HomePage*>(stack->top()) != nullptr; }));
    // The three pages pushed above are all gone: the home page replaces the whole stack and is not
    // laid on top of it.
    EXPECT_EQ(stack->depth(), 1);
    // No address is requested, so the home page is left to choose where it starts.
    EXPECT_EQ(qobject_cast<HomePage*>(stack->top())->requestedUrl(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return services.capture.unblocks == 1; }));
    // Gives a late reading by the bookshelf time to show up before the count is compared.
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(services.shelf.lists, readsBefore) << "the removed bookshelf reads nothing more";
}

} // namespace

namespace {

// Where am I, take me back there, and night reading: the title bar counts the page under the view's centre, goes
// to a typed page, and the next opening of the book starts where this one was left, at its zoom, night or day.
TEST_F(ViewerTest, ThePageCountGoingToAPageAndTheRememberedPlaceAndNight)
{
    PdfViewerScreen* viewer = openLongBook();
    ASSERT_TRUE(viewer);
    PdfReaderView* reader = viewer->reader();
    EXPECT_EQ(reader->currentPage(), 0) << "a first opening is at page 1";
    EXPECT_TRUE(viewer->pageIndicator()->isVisible());
    // The text means "Page 1 of 30". The indicator counts from 1 while the reader's page numbers
    // start at 0, and the same shift turns a typed 12 into page 11 below.
    EXPECT_EQ(viewer->pageIndicator()->text(), QStringLiteral("Halaman 1 dari 30"));

    viewer->pageIndicator()->click();
    ASSERT_TRUE(viewer->goToField()->isVisible());
    QTest::keyClicks(viewer->goToField(), QStringLiteral("12"));
    QTest::keyClick(viewer->goToField(), Qt::Key_Return);
    EXPECT_FALSE(viewer->goToField()->isVisible());
    EXPECT_EQ(reader->currentPage(), 11);
    // The expected number comes from centrePage(), not from the typed 12: currentPage() and the
    // page under the centre need not be the same one when more than one page is in view.
    EXPECT_EQ(viewer->pageIndicator()->text(),
              QStringLiteral("Halaman %1 dari 30").arg(reader->centrePage() + 1));
    // Ctrl+G from the pages opens the field too; Escape goes nowhere and gives the keys back to the pages.
    QTest::keyClick(reader, Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(viewer->goToField()->isVisible());
    // The 12 typed before must not come back, or the next digits would be added to it.
    EXPECT_TRUE(viewer->goToField()->text().isEmpty());
    QTest::keyClicks(viewer->goToField(), QStringLiteral("3"));
    QTest::keyClick(viewer->goToField(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->goToField()->isVisible());
    // Had Escape accepted the typed 3, the page would now be 2.
    EXPECT_EQ(reader->currentPage(), 11);
    EXPECT_TRUE(reader->hasFocus());
    reader->setZoom(2);
    // Page and offset are noted after the zoom, because zooming can shift the place and the
    // closing page saves what it shows last.
    const int page = reader->currentPage();
    const qreal offset = reader->currentPageOffset();
    viewer->nightModeButton()->click();
    EXPECT_TRUE(reader->isNightMode());

    QPointer<PdfViewerScreen> guard(viewer);
    viewer->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
    ASSERT_TRUE(waitGone(guard));
    const QString key = readingPositionKey(QStringLiteral("LONG"));
    // The place may be stored later than the page is deleted, so the entry is waited for
    // separately.
    ASSERT_TRUE(test::waitUntil([&] { return services.prefs.getString(key).has_value(); }));
    const auto saved = ReadingPosition::fromText(
        services.prefs.getString(readingPositionKey(QStringLiteral("LONG"))).value_or(QString()));
    // fromText gives no value for text it cannot read, so the stored text has to be one that it
    // accepts.
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->page, page);
    EXPECT_DOUBLE_EQ(saved->zoom, 2);

    // Opened again: there at once, at that zoom, and still at night.
    PdfViewerScreen* again = open(QStringLiteral("LONG"));
    // A layout of all 30 pages tells that the document has loaded; until then there is no place to
    // return to.
    ASSERT_TRUE(test::waitUntil([&] { return again->reader()->pageLayout().pageCount() == 30; }));
    EXPECT_EQ(again->reader()->currentPage(), page);
    // The offset gets a small tolerance because it is turned into a scroll position, which is a
    // whole number, and back.
    EXPECT_NEAR(again->reader()->currentPageOffset(), offset, 0.01);
    EXPECT_DOUBLE_EQ(again->reader()->zoom(), 2);
    EXPECT_TRUE(again->reader()->isNightMode());
    EXPECT_TRUE(again->nightModeButton()->isChecked());
    EXPECT_EQ(again->nightModeButton()->accessibleName(), QStringLiteral("Mode malam"));
}

// Links in the book: one inside goes to its page and place, with a pointing hand over it; one to the outside is
// never opened and leaves the view where it is; a drag that starts on a link still selects text.
TEST_F(ViewerTest, ALinkInsideTheBookGoesThereOneToTheOutsideOpensNothingAndDraggingOverALinkSelects)
{
    test::UrlOpenRecorder desktop;
    // Proves that the recorder catches an opening. Without this, the empty lists expected further
    // down would also appear if it were not connected at all.
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://contoh.example/")));
    ASSERT_EQ(desktop.opened.size(), 1) << "the stand-in sees what is opened";
    desktop.opened.clear();
    services.pdfs.insert(QStringLiteral("NAV"), test::makeNavigablePdf());
    PdfViewerScreen* viewer = open(QStringLiteral("NAV"));
    ASSERT_TRUE(test::waitUntil([&] { return viewer->body() == Body::Viewer; }));
    PdfReaderView* reader = viewer->reader();
    // Lets a jump finish within the click, so the position can be checked on the next line.
    reader->setSmoothScrolling(false);
    // The links of a page are read after it is shown. Until then the optional has no value, which
    // differs from a page known to have no links.
    ASSERT_TRUE(test::waitUntil([&] { return reader->pageLinks(0).has_value(); }));
    ASSERT_EQ(reader->pageLinks(0)->size(), 2);
    QWidget* surface = reader->viewport();
    // Both positions hold only while the book stands at its start, so the outside link, which must
    // not move the view, is tried before the inside one.
    const QPointF inside = reader->viewportPointOf({0, test::sampleLineArea(1).center()});
    const QPointF outside = reader->viewportPointOf({0, test::sampleLineArea(3).center()});

    // A move with no button held is a hover. The event is handled before sendMouse returns, so the
    // cursor's shape can be read straight away.
    const auto hover = [&](QPointF at) {
        sendMouse(surface, QEvent::MouseMove, at, Qt::NoButton);
        return surface->cursor().shape();
    };
    EXPECT_EQ(hover(inside), Qt::PointingHandCursor);
    // The outside link gets the same cursor as the plain text tested next, so nothing suggests
    // that it can be followed.
    EXPECT_EQ(hover(outside), Qt::IBeamCursor);
    EXPECT_EQ(hover(reader->viewportPointOf({0, onLine(0, 100)})), Qt::IBeamCursor);

    const auto click = [&](QPointF at) {
        sendMouse(surface, QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(surface, QEvent::MouseButtonRelease, at, Qt::NoButton);
    };
    click(outside);
    // Runs what the click may have queued, so an opening that is merely delayed is noticed too.
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop.opened.isEmpty()) << desktop.opened.value(0).toString().toStdString();
    EXPECT_EQ(reader->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(reader->selection().isEmpty());

    click(inside);
    // The top left corner of the viewport shows where the jump ended: on the third page, about 200
    // units down, with 2 units allowed for rounding.
    const PdfPagePoint top = reader->pagePointAt({0, 0});
    EXPECT_EQ(top.page, 2);
    EXPECT_NEAR(top.point.y(), 200, 2);
    EXPECT_TRUE(reader->selection().isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());

    // The inside link has left the view on page 2, and the drag needs both of its ends on the
    // first page in view.
    reader->goToPage(0);
    // Starts 60 units to the left of the link's centre, so that the drag runs across part of the
    // link's text.
    const QPointF from = test::sampleLineArea(1).center() - QPointF(60, 0);
    drag(reader, {0, from}, {0, onLine(2, 200)});
    EXPECT_EQ(reader->currentPage(), 0) << "a drag is no click";
    EXPECT_EQ(reader->selectedText(), reader->document()->text(0).between(from, onLine(2, 200)).text);
    EXPECT_FALSE(reader->selectedText().isEmpty());
}

} // namespace
