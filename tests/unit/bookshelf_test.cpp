// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The offline bookshelf: what its body shows, opening a book, returning to online mode and the exit question.
#include "app/reader/pdf_viewer_screen.h"
#include "app/shelf/book_grid_view.h"
#include "app/shelf/shelf_page.h"
#include "app/shell/home_page.h"
#include "app/shell/lorevane_app.h"
#include "app/ui/page.h"
#include "app/ui/page_stack.h"
#include "core/loans/loan_watch.h"
#include "core/loans/trusted_clock.h"
#include "core/services/book_runs.h"

#include "support/fake_deep_links.h"
#include "support/log_capture.h"
#include "support/offline_fakes.h"
#include "support/settable_clock.h"
#include "support/task_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace lorevane;
using Body = ShelfPage::Body;

namespace {

// Takes the last label named "notice" that findChildren returns, because a page can hold more than
// one. Without a notice the result is an empty string, so a waiting test can compare it from the
// start without a null check.
QString noticeText(QWidget* page)
{
    const auto notices = page->findChildren<QLabel*>(QStringLiteral("notice"));
    return notices.isEmpty() ? QString() : notices.last()->text();
}

// Searches the application's top-level windows instead of the page's children, so the dialog is
// found even after the page that asked has been replaced. A hidden dialog counts as none, which
// lets a test wait for null once the question is answered.
QDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w);
            d && d->objectName() == QLatin1String("choiceDialog") && d->isVisible())
            return d;
    return nullptr;
}

// Presses and releases at the same point, the middle of the cell. The events go to the viewport
// because a scroll area gets its mouse input there, and sendEvent delivers them before it returns,
// so the grid has already handled the tap when the caller goes on.
void tap(BookGridView* grid, int index)
{
    const QPointF at = grid->cellRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The button state of a release leaves out the button just let go, hence NoButton here where
    // the press has LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &press);
    QCoreApplication::sendEvent(grid->viewport(), &release);
}

// A stand-in for the browser page under a bookshelf pushed over it.
class BrowserStandIn : public Page {};

// Gives each test a fresh window with an empty page stack and fake services. Members are destroyed
// in reverse order, so the window goes before the services that the pages work with; keep services
// declared first.
class BookshelfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(services.dirs.dir.isValid());
        window.resize(800, 600);
        stack = new PageStack(&window);
        stack->resize(window.size());
        // The window is really shown because tests check isVisible, which is true for a child only
        // when its ancestors are shown. The stack is created before this call, so it appears
        // together with its parent.
        window.show();
    }

    void TearDown() override
    {
        // The pages go while the window and the services still exist, and the 30 ms afterwards
        // give work they left behind time to end. A deleted child takes itself off its parent's
        // list, so the window does not delete the stack a second time.
        delete stack;
        test::waitUntil([] { return false; }, 30);
    }

    // The bookshelf as the browser's load-error dialog opens it: a page of its own over the browser.
    ShelfPage* pushShelf()
    {
        stack->push(new BrowserStandIn);
        auto* shelf = new ShelfPage(services.context);
        stack->push(shelf);
        return shelf;
    }

    // Looks only at the present body, so a body that was already there before an action satisfies
    // it too. After a tap, pair it with a check on something that the tap changes.
    static bool waitForBody(ShelfPage* page, Body body)
    {
        return test::waitUntil([&] { return page->body() == body; });
    }

    test::OfflineServices services;
    QWidget window;
    PageStack* stack = nullptr;
};

TEST_F(BookshelfTest, TitleBarHasNoBackControlAndTheReturnToOnlineButton)
{
    ShelfPage* shelf = pushShelf();
    EXPECT_EQ(shelf->findChild<QLabel*>(QStringLiteral("titleText"))->text(),
              QStringLiteral("Buku Pinjaman"));
    // findChild also finds hidden widgets, so null means that the control does not exist, not
    // merely that it is out of sight.
    EXPECT_EQ(shelf->findChild<QToolButton*>(QStringLiteral("backButton")), nullptr);
    ASSERT_NE(shelf->returnOnlineButton(), nullptr);
    EXPECT_EQ(shelf->returnOnlineButton()->toolTip(),
              QStringLiteral("Klik disini untuk kembali mode Online"));
    EXPECT_TRUE(shelf->returnOnlineButton()->isEnabled());
    // Screen readers name every control by its hover tip.
    for (QToolButton* button : shelf->findChildren<QToolButton*>())
        EXPECT_EQ(button->accessibleName(), button->toolTip()) << button->objectName().toStdString();
}

// A run going on while the shelf is open: the title bar says which book it fetches, and each book it stores
// joins the shelf without the spinner coming back.
TEST_F(BookshelfTest, ARunShowsItsProgressAndItsBooksJoinTheOpenShelf)
{
    // The run and the page draw on the same fake shelf, so what the run stores turns up in the
    // list that the page reads. The context gets its pointer before pushShelf because the page is
    // constructed from that context.
    BookRuns runs(services.shelf.factory());
    services.context.bookRuns = &runs;
    services.shelf.books = {test::book("A")};
    ShelfPage* shelf = pushShelf();
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));
    auto* indicator = shelf->findChild<QLabel*>(QStringLiteral("downloadIndicator"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->isVisible());

    // These are set once the shelf already shows A. Of the three books to fetch, C fails, so the
    // shelf should go from A alone to A and B, and end with A, B and D.
    services.shelf.runMs = 200;
    services.shelf.toFetch = {test::book("B"), test::book("C"), test::book("D")};
    services.shelf.failing = {QStringLiteral("C")};
    QStringList failed;
    QObject::connect(&runs, &BookRuns::bookFailed, [&](const QString& title) { failed << title; });
    // Recording starts after the first read has ended, so the Loading body of the opening itself
    // is not in the list. A Loading found here would have come from the run.
    QList<Body> bodies;
    QObject::connect(shelf, &ShelfPage::bodyChanged, [&](Body body) { bodies << body; });
    runs.start();
    ASSERT_TRUE(test::waitUntil([&] { return indicator->isVisible(); }));
    EXPECT_EQ(indicator->text(), QStringLiteral("Mengunduh 1 dari 3 buku"));
    ASSERT_TRUE(test::waitUntil([&] { return shelf->findChild<BookGridView*>()->books().size() == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return !runs.isRunning(); }));
    EXPECT_EQ(shelf->findChild<BookGridView*>()->books().size(), 3) << "B and D joined, C failed";
    EXPECT_FALSE(indicator->isVisible());
    // The signal carries the title and not the content code. A book made from its code alone has
    // the title "Judul" here, so this single entry is the failure of C.
    EXPECT_EQ(failed, QStringList{"Judul"});
    EXPECT_FALSE(bodies.contains(Body::Loading)) << "no spinner over the shelf being read";
}

// A list that cannot be read must look the same to the reader as an empty one. The second case
// does hold a book, so the empty body there comes from the failed read and not from a lack of
// books.
TEST_F(BookshelfTest, NoListAnEmptyListOrAnUnreadableOneSaysNoBooks)
{
    const struct {
        const char* name;
        QList<BorrowItem> books;
        bool failRead;
    } cases[] = {{"signed out or nothing stored", {}, false},
                 {"stored list does not parse", {test::book("A")}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.shelf.books = c.books;
        services.shelf.failList = c.failRead;
        ShelfPage* shelf = pushShelf();
        // Checked straight after the push with no wait between, so this is the body that the page
        // starts with.
        EXPECT_EQ(shelf->body(), Body::Loading) << "progress while the list is read";
        ASSERT_TRUE(waitForBody(shelf, Body::Empty));
        auto* text = shelf->findChild<QLabel*>(QStringLiteral("emptyText"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("Belum ada buku dipinjam"));
        EXPECT_TRUE(text->isVisible());
    }
}

TEST_F(BookshelfTest, BooksShowTheirCoverOrTheBookSymbolEachLookedUpOnItsOwnManager)
{
    services.shelf.books = {test::book("WITH", "Bumi Manusia", "Pramoedya"),
                            test::book("WITHOUT", "Ronggeng", "Ahmad")};
    services.writeCover(QStringLiteral("WITH"));
    ShelfPage* shelf = pushShelf();
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));
    BookGridView* grid = shelf->grid();
    ASSERT_EQ(grid->books().size(), 2);
    EXPECT_EQ(grid->books()[1].title, QStringLiteral("Ronggeng"));
    EXPECT_EQ(grid->books()[1].author, QStringLiteral("Ahmad"));

    // Covers are looked up apart from the list, so the grid can be up before they are known, and
    // each cell is waited for by itself. Only WITH had a cover written, so the other cell must
    // settle on the symbol.
    ASSERT_TRUE(test::waitUntil([&] { return grid->coverState(0) == BookGridView::CoverState::Image; }));
    ASSERT_TRUE(test::waitUntil([&] { return grid->coverState(1) == BookGridView::CoverState::Symbol; }));
    EXPECT_EQ(services.shelf.coverLookups, 2);
    // The number of list reads is taken from the fake instead of being fixed, because a resize can
    // add one. With one read and two cover lookups, three managers must have been made.
    EXPECT_EQ(services.shelf.made, services.shelf.lists + services.shelf.coverLookups);
    EXPECT_FALSE(grid->grab().isNull()); // painting both kinds of cell
}

TEST_F(BookshelfTest, TheNewestListReadWinsAndAResizeReadsAgain)
{
    services.shelf.books = {test::book("OLD")};
    services.shelf.listDelays = {300}; // the first read is slow
    ShelfPage* shelf = pushShelf();
    ASSERT_EQ(services.shelf.lists, 1);

    services.shelf.books = {test::book("NEW1"), test::book("NEW2")};
    // The stack is a plain child of the window with no layout, so it does not follow the window's
    // size and has to be resized by hand.
    window.resize(1000, 600);
    stack->resize(window.size());
    ASSERT_TRUE(test::waitUntil([&] { return services.shelf.lists == 2; }));
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));
    EXPECT_EQ(shelf->grid()->books().size(), 2);
    EXPECT_EQ(shelf->grid()->gridLayout().columns(), 5) << "body 1000 wide";

    // 400 ms is longer than the 300 ms delay of the first read, so its late result has had its
    // chance to replace the newer list before the checks below.
    test::waitUntil([] { return false; }, 400); // the slow first read completes now, and is ignored
    EXPECT_EQ(shelf->grid()->books().size(), 2);
    EXPECT_EQ(shelf->grid()->books()[0].contentCode, QStringLiteral("NEW1"));
}

// The book is in the list, but no file is written for it, so the failure comes only when it is
// opened.
TEST_F(BookshelfTest, ABookWhoseFileIsGoneGivesANoticeNoViewerAndANewRead)
{
    services.shelf.books = {test::book("GONE")};
    ShelfPage* shelf = pushShelf();
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));
    // The count before the tap is the baseline. The check below uses "at least" because other
    // causes, such as a resize, may add reads of their own.
    const int reads = services.shelf.lists;

    tap(shelf->grid(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return noticeText(shelf) == QLatin1String("Book file not found"); }));
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));
    EXPECT_FALSE(shelf->isOpeningBook());
    EXPECT_EQ(stack->top(), shelf) << "no viewer";
    EXPECT_GE(services.shelf.lists, reads + 2) << "read when opening started and again when it ended";
    EXPECT_TRUE(shelf->grid()->isInteractive());
}

TEST_F(BookshelfTest, OpeningABookWaitsForTheViewerAndThenReadsTheListAgain)
{
    services.shelf.books = {test::book("B1", "Buku Satu")};
    services.writeBookFile(QStringLiteral("B1"));
    // The bytes need not be a valid PDF: the test is about the viewer page opening and closing,
    // not about what it draws.
    services.pdfs.insert(QStringLiteral("B1"), QByteArray("%PDF-1.4 not really"));
    ShelfPage* shelf = pushShelf();
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));

    tap(shelf->grid(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<PdfViewerScreen*>(stack->top()) != nullptr; }));
    auto* viewer = qobject_cast<PdfViewerScreen*>(stack->top());
    EXPECT_EQ(viewer->book().contentCode, QStringLiteral("B1"));
    ASSERT_TRUE(waitForBody(shelf, Body::Busy)) << "the bookshelf stays busy while the viewer is open";
    EXPECT_TRUE(shelf->isOpeningBook());
    EXPECT_FALSE(shelf->grid()->isInteractive()) << "cells built while opening ignore taps";
    // The tap is sent directly to the grid's viewport, so the viewer lying on top does not shield
    // it. The grid itself has to ignore it.
    tap(shelf->grid(), 0);
    EXPECT_EQ(stack->top(), viewer);

    // A change to the stored list while the book is open shows once the viewer closes.
    services.shelf.books = {test::book("B1"), test::book("B2")};
    stack->pop();
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));
    EXPECT_FALSE(shelf->isOpeningBook());
    EXPECT_EQ(shelf->grid()->books().size(), 2);
    EXPECT_TRUE(shelf->grid()->isInteractive());
}

// The cards say how long a loan has left from three days on; an ended loan's book does not open, and a viewer
// open on a book whose loan ends closes with the same notice.
TEST_F(BookshelfTest, LoansSayHowLongIsLeftAndAnEndedOneDoesNotOpen)
{
    // 10 March 2026, 09:00 in the library's time.
    test::SettableClock clock(QDateTime::fromString(QStringLiteral("2026-03-10T02:00:00Z"), Qt::ISODate));
    TrustedClock trusted(clock, nullptr);
    // The due dates below carry no zone and are read at seven hours ahead of UTC, given in seconds
    // as 7 * 3600 = 25200. The 17:00 of B1 is therefore 10:00 UTC.
    LoanWatch watch(services.shelf.factory(), trusted, QTimeZone(7 * 3600), nullptr, nullptr, false);
    services.context.loanWatch = &watch;
    const auto due = [](const char* code, const char* returning) {
        BorrowItem b = test::book(code, QStringLiteral("Buku ") + QLatin1String(code));
        b.returningDate = QLatin1String(returning);
        return b;
    };
    // Days are counted by calendar date, not in spans of 24 hours. From 10 March, B5 at the last
    // second of the 13th is 3 days away, while B4, two seconds later, falls on the 14th, is 4 days
    // away and shows nothing. B3 ends later today, B2 ended yesterday, and B6 has no date and so
    // no standing.
    services.shelf.books = {due("B1", "2026-03-11 17:00:00"), due("B2", "2026-03-09 17:00:00"),
                            due("B3", "2026-03-10 20:00:00"), due("B4", "2026-03-14 00:00:01"),
                            due("B5", "2026-03-13 23:59:59"), due("B6", "")};
    // Only the two books that get tapped need files. B2 has one although its loan is over, so that
    // its refusal can only come from the loan and not from a missing file.
    for (const char* code : {"B1", "B2"}) {
        services.writeBookFile(QLatin1String(code));
        services.pdfs.insert(QLatin1String(code), QByteArray("%PDF-1.4 not really"));
    }
    ShelfPage* shelf = pushShelf();
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));
    BookGridView* grid = shelf->grid();
    const QStringList expected{
        "Sisa 1 hari", "Masa pinjam berakhir", "Berakhir hari ini", "", "Sisa 3 hari", ""};
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid->loanStandingText(i), expected[i]);
        if (!expected[i].isEmpty()) {
            EXPECT_TRUE(grid->accessibleTextOf(i).endsWith(QStringLiteral(", ") + expected[i]))
                << grid->accessibleTextOf(i).toStdString();
        }
    }
    EXPECT_GT(grid->captionHeight(), 60) << "a line for the standing";

    tap(grid, 1);
    ASSERT_TRUE(test::waitUntil(
        [&] { return noticeText(shelf) == QLatin1String("Masa pinjam buku ini sudah berakhir."); }));
    EXPECT_EQ(stack->top()->metaObject(), shelf->metaObject());
    // The loan is checked before the book is decrypted, so a refused book leaves this count
    // untouched.
    EXPECT_EQ(services.decryptions, 0) << "no viewer for an ended loan";

    tap(grid, 0);
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<PdfViewerScreen*>(stack->top()) != nullptr; }));
    // A QPointer turns null when its object is destroyed, so the wait below sees the viewer really
    // gone and not just covered or hidden.
    QPointer<Page> viewer = stack->top();
    clock.set(QDateTime::fromString(QStringLiteral("2026-03-11T10:00:00Z"), Qt::ISODate)); // B1's end
    ASSERT_TRUE(test::waitUntil([&] { return !viewer; })) << "the viewer closed";
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));
    ASSERT_TRUE(test::waitUntil(
        [&] { return noticeText(shelf) == QLatin1String("Masa pinjam buku ini sudah berakhir."); }));
    // The list can shrink after the body is back to Grid, so its size gets a wait of its own. At
    // 17:00 on 11 March the loans of B1, B2 and B3 are over, which leaves three of the six.
    ASSERT_TRUE(test::waitUntil([&] { return grid->books().size() == 3; }));
    QStringList left;
    // The list grows by one entry per book, so its size before the append is the index of the book
    // at hand. A day has passed since the first check: B4 on the 14th is now 3 days away and gains
    // a text, and B5 drops from 3 to 2.
    for (const BorrowItem& b : grid->books())
        left << b.contentCode + ' ' + grid->loanStandingText(int(left.size()));
    EXPECT_EQ(left, QStringList({"B4 Sisa 3 hari", "B5 Sisa 2 hari", "B6 "})) << "B2 and B3 went too";
    // The context belongs to the fixture and outlives this test's local watch, so the pointer is
    // cleared before the watch is destroyed.
    services.context.loanWatch = nullptr;
}

TEST_F(BookshelfTest, AFailureWhileOpeningIsLoggedAndClearsTheBusyState)
{
    services.shelf.books = {test::book("a/b")}; // cannot be a file name
    ShelfPage* shelf = pushShelf();
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));
    // The capture has to exist before the tap, or the message logged while the book is being
    // opened could be missed.
    test::LogCapture log;
    tap(shelf->grid(), 0);
    ASSERT_TRUE(waitForBody(shelf, Body::Grid));
    EXPECT_FALSE(shelf->isOpeningBook());
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Uncaught asynchronous error: Exception: Invalid content code for a file name: \"a/b\"")));
    // Unlike a missing file, this failure goes to the log alone and the reader gets no notice.
    EXPECT_TRUE(noticeText(shelf).isEmpty());
    EXPECT_EQ(stack->top(), shelf);
}

TEST_F(BookshelfTest, ReturnToOnlineWhileOfflineShowsTheNoticeAndStays)
{
    services.setOnline(false);
    ShelfPage* shelf = pushShelf();
    shelf->returnOnlineButton()->click();
    ASSERT_TRUE(test::waitUntil([&] {
        return noticeText(shelf) ==
               QLatin1String("Pastikan terhubung ke internet untuk kembali ke mode online");
    }));
    EXPECT_EQ(stack->top(), shelf);
    EXPECT_EQ(stack->depth(), 2);
}

TEST_F(BookshelfTest, ReturnToOnlineOverTheBrowserReplacesOnlyTheBookshelfPage)
{
    ShelfPage* shelf = pushShelf();
    Page* browser = qobject_cast<Page*>(stack->widget(0));
    // The page deletes itself some time after the click, so a QPointer is needed to see that
    // happen; the plain pointer would not change.
    QPointer<ShelfPage> guard(shelf);
    shelf->returnOnlineButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<HomePage*>(stack->top()) != nullptr; }));
    EXPECT_EQ(stack->depth(), 2);
    EXPECT_EQ(stack->widget(0), browser) << "the page below stays";
    auto* home = qobject_cast<HomePage*>(stack->top());
    // No requested address means that the new home page was opened without one and builds the
    // default address checked next.
    EXPECT_EQ(home->requestedUrl(), std::nullopt);
    EXPECT_EQ(home->url(), QStringLiteral("https://lib.example/webapp/public/?os=macos&platform=desktop"));
    // Deletions asked for with deleteLater can stay queued while events are processed from inside
    // a test, so each poll delivers them explicitly. Without that the wait could run out with the
    // page still there.
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }));
}

TEST_F(BookshelfTest, ReturnToOnlineInsideTheHomePageLeavesOneNewHomePage)
{
    // Starting offline is what makes the home page open a bookshelf inside itself, so here the
    // shelf is not a page of its own on the stack.
    services.setOnline(false);
    test::FakeDeepLinks host;
    LorevaneApp app(services.context, host);
    app.resize(800, 600);
    app.show();
    HomePage* first = app.homePage();
    ASSERT_TRUE(test::waitUntil([&] { return first->bookshelf() != nullptr; }));
    ShelfPage* shelf = first->bookshelf();

    services.setOnline(true);
    shelf->returnOnlineButton()->click();
    PageStack* appStack = app.pageStack();
    // The old home page is a HomePage as well, so the cast alone would already succeed before
    // anything was replaced. Comparing with the first page is what proves that there is a new one.
    ASSERT_TRUE(test::waitUntil(
        [&] { return appStack->top() != first && qobject_cast<HomePage*>(appStack->top()) != nullptr; }));
    EXPECT_EQ(appStack->depth(), 1);
    auto* fresh = qobject_cast<HomePage*>(appStack->top());
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return app.homePage() == nullptr;
    })) << "the shell's home page is gone";

    // A deep link now reaches no page: the new home page keeps its default address.
    host.send(QStringLiteral("lorevane://baca?content=A"));
    // Waiting until the app has recorded the link shows that it was handled, so the unchanged
    // address below is not just a check made too early.
    ASSERT_TRUE(test::waitUntil([&] { return app.deepLinkUrl().has_value(); }));
    EXPECT_EQ(fresh->requestedUrl(), std::nullopt);
    EXPECT_EQ(fresh->url(), QStringLiteral("https://lib.example/webapp/public/?os=macos&platform=desktop"));
}

TEST_F(BookshelfTest, AnExitQuestionAnsweredNoOrDismissedChangesNothing)
{
    ShelfPage* shelf = pushShelf();
    ASSERT_TRUE(waitForBody(shelf, Body::Empty));
    // Both rounds use the same shelf, so the second one also shows that a dismissed question can
    // be asked again.
    for (const bool dismiss : {true, false}) {
        SCOPED_TRACE(dismiss ? "dismissed" : "Tidak");
        stack->requestBack();
        ASSERT_TRUE(test::waitUntil([] { return openDialog() != nullptr; }));
        QDialog* dialog = openDialog();
        const auto buttons = dialog->findChildren<QPushButton*>();
        // The order matters beyond this test: the tests that answer "Ya" pick the button at index
        // 1 without reading its text.
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("Tidak"));
        EXPECT_EQ(buttons[1]->text(), QStringLiteral("Ya"));
        if (dismiss)
            dialog->reject();
        else
            buttons[0]->click();
        ASSERT_TRUE(test::waitUntil([] { return openDialog() == nullptr; }));
        // Lets whatever the answer set off run first; otherwise the checks that nothing changed
        // could pass before a change had the chance to happen.
        QCoreApplication::processEvents();
        EXPECT_EQ(stack->top(), shelf);
        EXPECT_EQ(stack->depth(), 2);
        EXPECT_EQ(shelf->body(), Body::Empty);
    }
}

TEST_F(BookshelfTest, AnsweringYesEndsTheProcessWithStatusZero)
{
    // In this style the child process starts the test program afresh and runs this test up to the
    // statement, fixture included, instead of carrying on from a bare fork. That matters in a GUI
    // program, where threads do not survive a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process only, so the parent's stack stays empty. Status 0 can
    // come only from the answer, since a child that is still alive after 5 seconds leaves with 3.
    // The empty pattern accepts any error output.
    EXPECT_EXIT(
        {
            pushShelf();
            stack->requestBack();
            test::waitUntil([] { return openDialog() != nullptr; });
            openDialog()->findChildren<QPushButton*>()[1]->click();
            test::waitUntil([] { return false; }, 5000);
            std::_Exit(3); // not reached when "Ya" ended the process
        },
        ::testing::ExitedWithCode(0), "");
}

// The reader said "Ya": the page on screen changing meanwhile (a link, a return online) does not take it back.
TEST_F(BookshelfTest, AYesStillEndsTheProcessWhenThePageWasReplacedMeanwhile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit status tells the failures apart: 4 means that the dialog vanished along with its
    // page, 3 that "Ya" was clicked but the process lived on. The dialog is fetched before the
    // page is replaced, and the click comes only after the shelf has been destroyed, so the answer
    // has to work without the page that asked.
    EXPECT_EXIT(
        {
            QPointer<ShelfPage> shelf = pushShelf();
            stack->requestBack();
            test::waitUntil([] { return openDialog() != nullptr; });
            QDialog* dialog = openDialog();
            stack->clearAndPush(new Page); // as a return to online mode does
            test::waitUntil([&] { return shelf.isNull(); });
            if (!dialog->isVisible())
                std::_Exit(4); // the dialog went with the page
            dialog->findChildren<QPushButton*>()[1]->click();
            test::waitUntil([] { return false; }, 5000);
            std::_Exit(3); // not reached when "Ya" ended the process
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
