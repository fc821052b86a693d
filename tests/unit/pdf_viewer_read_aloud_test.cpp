// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The viewer for readers who listen: read aloud wired to the book's text layer through the speech port (a fake
// engine: sentence order across pages, the highlight and the view following it, stopping with the viewer), and
// the pages as screen readers get them (a document with the page's text, its name the page, following it as it turns).
#include "app/reader/pdf_read_aloud_text.h"
#include "app/reader/pdf_reader_view.h"
#include "app/reader/pdf_search.h"
#include "app/reader/pdf_viewer_screen.h"
#include "app/reader/read_aloud.h"
#include "app/reader/read_aloud_controls.h"

#include "support/fake_speech_engine.h"
#include "support/log_capture.h"
#include "support/pdf_samples.h"
#include "support/task_helpers.h"
#include "support/viewer_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace lorevane;
using test::FakeSpeechEngine;
using test::sampleLine;
using test::ViewerTest;
using test::waitUntil;

namespace {

TEST(ReadAloudWords, WordsWithoutASpaceBetweenThemAreSaidAsOne)
{
    const auto word = [](const char* text, qreal x, bool spaceAfter, bool lineEnd = false) {
        return TextWord{QString::fromUtf8(text), QRectF(x, 10, 20, 12), {}, spaceAfter, lineEnd};
    };
    PageText page;
    page.words = {word("Kata", 0, false),   word(",", 20, true),  word("lalu", 50, false, true),
                  word("(baris", 0, false), word(")", 20, false), word(".", 40, false, true)};
    const QList<ReadAloudWord> words = readAloudWords(page);
    ASSERT_EQ(words.size(), 3);
    EXPECT_EQ(words[0].text, QStringLiteral("Kata,"));
    EXPECT_EQ(words[0].box, QRectF(0, 10, 40, 12));
    EXPECT_FALSE(words[0].lineEnd);
    // A line's end always separates words: the next line's first word is not glued to it.
    EXPECT_EQ(words[1].text, QStringLiteral("lalu"));
    EXPECT_TRUE(words[1].lineEnd);
    EXPECT_EQ(words[2].text, QStringLiteral("(baris)."));
    EXPECT_EQ(words[2].box, QRectF(0, 10, 60, 12));
    EXPECT_TRUE(words[2].lineEnd);
    EXPECT_TRUE(readAloudWords(PageText{}).isEmpty());
}

// The sample books have five lines a page, far enough apart to be a paragraph each: one sentence a line.
QString sentence(int page, int line) { return sampleLine(page, line); }

QPointF onLine(int line, qreal x) { return {x, qreal(test::kSampleTop + line * test::kSampleLineStep - 5)}; }

// Between a line's first two words: paper, unless something is drawn over the line.
QPointF betweenFirstWords(ReaderDocument* document, int page)
{
    const PageText text = document->text(page);
    return {(text.words[0].box.right() + text.words[1].box.left()) / 2, text.words[0].box.center().y()};
}

bool isGreenish(QRgb pixel) { return qGreen(pixel) > qRed(pixel) + 30 && qGreen(pixel) > qBlue(pixel) + 20; }

class ViewerReadAloudTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        services.context.speech = &engine;
    }
    void TearDown() override
    {
        ViewerTest::TearDown();
        services.context.speech = nullptr;
    }

    // The sentence being read is on screen: its page's top-left corner within the viewport.
    static bool shown(PdfReaderView* reader, int page, int line)
    {
        const QPointF at = reader->viewportPointOf({page, onLine(line, 60)});
        return reader->viewport()->rect().contains(at.toPoint());
    }

    FakeSpeechEngine engine;
};

TEST_F(ViewerReadAloudTest, ReadsFromThePageLookedAtSentenceBySentenceHighlightedAndFollowed)
{
    test::LogCapture log;
    PdfViewerScreen* viewer = openLongBook();
    ASSERT_NE(viewer, nullptr);
    PdfReaderView* reader = viewer->reader();
    ReadAloudControls* controls = viewer->readAloudControls();
    ASSERT_TRUE(controls->playButton()->isEnabled());
    ASSERT_FALSE(controls->playButton()->isHidden()) << "in the title bar";

    reader->goToPage(3);
    ASSERT_TRUE(waitUntil([&] { return reader->isPageRendered(3); }));
    const QImage before = reader->viewport()->grab().toImage();
    const QPoint corner = reader->viewportPointOf({3, betweenFirstWords(reader->document(), 3)}).toPoint();
    ASSERT_FALSE(isGreenish(before.pixel(corner)));

    controls->shortcutKey()->activated();
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 1; }));
    EXPECT_EQ(engine.said.last(), sentence(3, 0)) << "the page under the view's centre comes first";
    EXPECT_EQ(reader->readAloudPage(), 3);
    ASSERT_TRUE(waitUntil([&] { return isGreenish(reader->viewport()->grab().toImage().pixel(corner)); }))
        << "the sentence is highlighted in its own colour";

    // The reader looks elsewhere; the next sentence brings the view back to it.
    reader->goToPage(20);
    engine.finishUtterance();
    ASSERT_EQ(engine.said.size(), 2);
    EXPECT_EQ(engine.said.last(), sentence(3, 1));
    EXPECT_TRUE(shown(reader, 3, 1));

    // The page's end goes on to the next page's first sentence, and the view with it.
    for (int line = 2; line < 5; ++line) {
        engine.finishUtterance();
        ASSERT_EQ(engine.said.last(), sentence(3, line));
    }
    engine.finishUtterance();
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 6; }));
    EXPECT_EQ(engine.said.last(), sentence(4, 0));
    EXPECT_EQ(reader->readAloudPage(), 4);
    EXPECT_TRUE(shown(reader, 4, 0));

    // Pause and resume from the same key; stop clears the highlight.
    controls->shortcutKey()->activated();
    EXPECT_EQ(viewer->readAloud()->state(), ReadAloud::State::Paused);
    EXPECT_TRUE(engine.paused);
    controls->shortcutKey()->activated();
    EXPECT_EQ(viewer->readAloud()->state(), ReadAloud::State::Reading);
    controls->stopButton()->click();
    EXPECT_FALSE(engine.speaking());
    EXPECT_EQ(reader->readAloudPage(), -1);

    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("baris")))
            << "the book's text in the log: " << line.toStdString();
}

TEST_F(ViewerReadAloudTest, StopsWhenTheViewerClosesIsCoveredOrShowsAnotherBook)
{
    PdfViewerScreen* viewer = openLongBook();
    ASSERT_NE(viewer, nullptr);
    const auto startReading = [&] {
        viewer->readAloudControls()->trigger();
        return waitUntil([&] { return engine.speaking(); });
    };

    ASSERT_TRUE(startReading());
    viewer->reader()->openDocument(nullptr);
    EXPECT_FALSE(engine.speaking()) << "another document in the view";
    EXPECT_EQ(viewer->readAloud()->state(), ReadAloud::State::Stopped);

    stack->pop();
    QPointer<PdfViewerScreen> gone(viewer);
    ASSERT_TRUE(waitGone(gone));

    viewer = openLongBook();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(startReading());
    stack->push(new Page); // another screen over it
    EXPECT_FALSE(engine.speaking());

    stack->pop();
    ASSERT_TRUE(waitUntil([&] { return viewer->isVisible(); }));
    ASSERT_TRUE(startReading());
    viewer->onBackRequested();
    EXPECT_FALSE(engine.speaking()) << "the viewer closed";
}

TEST_F(ViewerReadAloudTest, WithoutASpeechEngineTheButtonIsThereDisabledAndSaysWhy)
{
    services.context.speech = nullptr;
    PdfViewerScreen* viewer = open();
    QToolButton* play = viewer->readAloudControls()->playButton();
    EXPECT_FALSE(play->isEnabled());
    EXPECT_EQ(play->toolTip(),
              QStringLiteral("Bacakan tidak tersedia: tidak ada mesin suara di perangkat ini"));
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Bacakan"));
}

// A sample page's text as the pages give it to screen readers: its five lines.
QString pageText(int page)
{
    QStringList lines;
    for (int line = 0; line < 5; ++line)
        lines << sampleLine(page, line);
    return lines.join(u'\n');
}

// Screen readers' view of the pages, as Qt hands it to its bridge. (The events reach a bridge only while one is
// active, which no platform of the unit tests has: viewer_screen_reader_tests hears them over the bus.)
using ViewerAccessibilityTest = ViewerTest;

TEST_F(ViewerAccessibilityTest, ThePagesAreADocumentNamedForThePageWithItsTextAndFollowItAsItTurns)
{
    PdfViewerScreen* viewer = open();
    ASSERT_TRUE(waitUntil([&] { return viewer->body() == Body::Viewer; }));
    PdfReaderView* reader = viewer->reader();
    reader->setSmoothScrolling(false);
    QAccessibleInterface* pages = QAccessible::queryAccessibleInterface(reader);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->role(), QAccessible::Document);
    QAccessibleTextInterface* text = pages->textInterface();
    ASSERT_NE(text, nullptr);

    ASSERT_TRUE(waitUntil([&] { return text->characterCount() > 0; }));
    EXPECT_EQ(pages->text(QAccessible::Name), QStringLiteral("Halaman 1 dari 3"));
    EXPECT_EQ(pages->text(QAccessible::Description), QStringLiteral("Judul Buku"));
    EXPECT_EQ(text->text(0, text->characterCount()), pageText(0));
    EXPECT_EQ(text->text(0, -1), pageText(0));

    // A character's place on screen leads back to it.
    const int offset = int(sampleLine(0, 0).size()) + 3; // inside the second line
    const QRect box = text->characterRect(offset);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(text->offsetAtPoint(box.center()), offset);

    // The reader's selection is the text's.
    EXPECT_EQ(text->selectionCount(), 0);
    const QPointF from = reader->viewportPointOf({0, onLine(1, 45)});
    const QPointF to = reader->viewportPointOf({0, onLine(1, 400)});
    for (auto [type, at, buttons] : {std::tuple(QEvent::MouseButtonPress, from, Qt::LeftButton),
                                     std::tuple(QEvent::MouseMove, to, Qt::LeftButton),
                                     std::tuple(QEvent::MouseButtonRelease, to, Qt::NoButton)}) {
        QMouseEvent event(type, at, reader->viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(reader->viewport(), &event);
    }
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), sampleLine(0, 1));
    EXPECT_EQ(text->cursorPosition(), end);

    // Page Down: the name and the text follow the page (on a new object while the pages have the focus, below).
    QTest::keyClick(reader, Qt::Key_PageDown);
    const auto now = [&] { return QAccessible::queryAccessibleInterface(reader); };
    ASSERT_TRUE(
        waitUntil([&] { return now()->textInterface()->text(0, -1) == pageText(reader->centrePage()); }));
    ASSERT_GT(reader->centrePage(), 0);
    EXPECT_EQ(now()->text(QAccessible::Name),
              QStringLiteral("Halaman %1 dari 3").arg(reader->centrePage() + 1));
}

// A page turned under the focus comes to screen readers as a new object (they say an object that takes the focus,
// not one whose name changed); one turned by read aloud, or while the focus is elsewhere, stays the same object. (The focus event that
// goes with it reaches only an active bridge: viewer_screen_reader_tests and orca_screen_reader_tests hear it.)
TEST_F(ViewerAccessibilityTest, APageTurnedUnderTheFocusIsANewDocumentWithThatPage)
{
    PdfViewerScreen* viewer = open();
    ASSERT_TRUE(waitUntil([&] { return viewer->body() == Body::Viewer; }));
    PdfReaderView* reader = viewer->reader();
    reader->setSmoothScrolling(false);
    QApplication::setActiveWindow(reader->window());
    reader->setFocus();
    ASSERT_TRUE(waitUntil([&] { return reader->hasFocus(); }));
    const auto pages = [&] { return QAccessible::queryAccessibleInterface(reader); };
    // Asking for the text is what makes the pages follow it, as a screen reader's first question does.
    ASSERT_TRUE(waitUntil([&] { return pages()->textInterface()->text(0, -1) == pageText(0); }));
    const QAccessible::Id firstPage = QAccessible::uniqueId(pages());

    QTest::keyClick(reader, Qt::Key_PageDown);
    ASSERT_TRUE(waitUntil([&] { return QAccessible::uniqueId(pages()) != firstPage; }));
    const int page = reader->centrePage();
    ASSERT_GT(page, 0);
    EXPECT_EQ(QAccessible::accessibleInterface(firstPage), nullptr) << "the first page's object is gone";
    EXPECT_EQ(pages()->role(), QAccessible::Document);
    EXPECT_TRUE(pages()->state().focused);
    EXPECT_EQ(pages()->text(QAccessible::Name), QStringLiteral("Halaman %1 dari 3").arg(page + 1));
    EXPECT_EQ(pages()->textInterface()->text(0, -1), pageText(page)) << "made once the new page's text is in";

    // Read aloud going on to the next page turns it on the same object: no announcement over its voice.
    const QAccessible::Id turnedPage = QAccessible::uniqueId(pages());
    reader->setReadAloudHighlight(2, {QRectF(onLine(0, 60), QSizeF(100, 10))});
    reader->goToPage(2);
    ASSERT_TRUE(waitUntil([&] { return pages()->textInterface()->text(0, -1) == pageText(2); }));
    EXPECT_EQ(QAccessible::uniqueId(pages()), turnedPage);
    reader->setReadAloudHighlight(-1, {});

    // With the focus in the find bar (or the outline), the page turns on the same object.
    viewer->showSearchBar();
    ASSERT_TRUE(waitUntil([&] { return viewer->searchField()->hasFocus(); }));
    reader->goToPage(0);
    ASSERT_TRUE(waitUntil([&] { return pages()->textInterface()->text(0, -1) == pageText(0); }));
    EXPECT_EQ(QAccessible::uniqueId(pages()), turnedPage);
    EXPECT_EQ(pages()->text(QAccessible::Name), QStringLiteral("Halaman 1 dari 3"));
}

TEST_F(ViewerAccessibilityTest, FindResultsAreTheFieldsDescriptionAndItsButtonsAreNamed)
{
    PdfViewerScreen* viewer = open();
    ASSERT_TRUE(waitUntil([&] { return viewer->body() == Body::Viewer; }));
    viewer->showSearchBar();
    QLineEdit* field = viewer->searchField();
    const QList<QToolButton*> clear = field->findChildren<QToolButton*>();
    ASSERT_FALSE(clear.isEmpty());
    for (QToolButton* button : clear)
        EXPECT_EQ(button->accessibleName(), QStringLiteral("Hapus teks pencarian"));
    EXPECT_EQ(viewer->searchResultsLabel()->accessibleName(), QStringLiteral("Hasil pencarian"));

    QTest::keyClicks(field, QStringLiteral("baris2"));
    ASSERT_TRUE(
        waitUntil([&] { return viewer->search()->isFinished() && !viewer->search()->query().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return field->accessibleDescription() == QStringLiteral("3 hasil"); }));
    EXPECT_EQ(viewer->searchResultsLabel()->accessibleName(), QStringLiteral("3 hasil"));
}

} // namespace
