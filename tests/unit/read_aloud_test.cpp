// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Read-aloud: sentences cut from a page's words, the reading order across pages and the highlight boxes,
// pause/resume/stop and the pace against a fake engine, the buttons where no engine or voice is there, and a log
// that never carries the book's text.
#include "app/reader/read_aloud.h"
#include "app/reader/read_aloud_controls.h"
#include "app/reader/read_aloud_text.h"
#include "app/ui/title_bar.h"
#include "core/async.h"

#include "support/fake_speech_engine.h"
#include "support/log_capture.h"
#include "support/task_helpers.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace lorevane;
using test::FakeSpeechEngine;
using test::waitUntil;
using Availability = SpeechEngine::Availability;
using State = ReadAloud::State;

namespace {

// The text block of a made-up page is 400 wide, from 50 to 450, and each character takes up 6. The
// boxes, and with them which lines look full, follow from these three numbers.
constexpr qreal kLeft = 50;
constexpr qreal kRight = 450;
constexpr qreal kCharWidth = 6;

// A page of lines, top to bottom. A line's words are spread over the text block (justified) unless it ends in
// " ¶" (a paragraph's last line, or a heading: as wide as its text); "" is a blank line.
QList<ReadAloudWord> layout(const QStringList& lines)
{
    QList<ReadAloudWord> words;
    qreal y = 60;
    for (QString line : lines) {
        if (line.isEmpty()) {
            // A blank line yields no words, only height: the tops of the lines around it are 28
            // apart where they would otherwise be 14.
            y += 14;
            continue;
        }
        // The mark only steers the layout. It is cut off with the space before it, two characters,
        // so it never becomes a word.
        const bool natural = line.endsWith(QStringLiteral(" ¶"));
        if (natural)
            line.chop(2);
        // Skipping empty parts means that several spaces in a row separate words just as one does.
        const QStringList texts = line.split(u' ', Qt::SkipEmptyParts);
        qreal inked = 0;
        for (const QString& t : texts)
            inked += t.size() * kCharWidth;
        // Shares out what the words leave free. "Buku ilmu penge-" has 14 characters, 84 units, so
        // its two gaps get (400 - 84) / 2 = 158 each and the last word ends at 450. A single word
        // has no gap to divide by and gets the fixed 4, as natural lines do.
        const qreal space = natural || texts.size() == 1 ? 4 : (kRight - kLeft - inked) / (texts.size() - 1);
        qreal x = kLeft;
        for (const QString& t : texts) {
            words.append(ReadAloudWord{t, QRectF(x, y, t.size() * kCharWidth, 12)});
            x += t.size() * kCharWidth + space;
        }
        y += 14;
    }
    return words;
}

// Reduces the sentences to their texts, so that a whole split can be compared in one expectation.
QStringList texts(const QList<ReadAloudSentence>& sentences)
{
    QStringList out;
    for (const ReadAloudSentence& s : sentences)
        out.append(s.text);
    return out;
}

// Runs each set of lines through layout() and splitSentences(). The pairs within a case show where
// the rule turns: "dll." ends a sentence before "Kemudian" but not before "dan", and "penge-"
// loses its hyphen before "tahuan" while "anak-" keeps it before "anak". Line widths count too:
// "BAB 1" ends at 78, far short of 450, and so stands alone without a dot.
TEST(ReadAloudSentences, CutAtSentenceEndsParagraphsAndPageEnd)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList sentences;
    };
    const QList<Case> cases = {
        {"each end mark",
         {"Budi pergi ke pasar. Ibu membeli sayur! Kamu ikut? Ya… ¶"},
         {"Budi pergi ke pasar.", "Ibu membeli sayur!", "Kamu ikut?", "Ya…"}},
        {"titles, initials, numbers and dotted short forms",
         {"Dr. Budi tinggal di Jl. Merdeka No. 5 bersama B. J. Habibie.",
          "Surat a.n. Kepala Sekolah tiba. ¶"},
         {"Dr. Budi tinggal di Jl. Merdeka No. 5 bersama B. J. Habibie.", "Surat a.n. Kepala Sekolah tiba."}},
        {"a sentence-ending dll. and one that goes on",
         {"Ia membawa buku, pena, dll. Kemudian ia pulang membawa", "tas, topi, dll. dan makan. ¶"},
         {"Ia membawa buku, pena, dll.", "Kemudian ia pulang membawa tas, topi, dll. dan makan."}},
        {"a quoted exclamation the sentence goes on after",
         {"“Aduh!” katanya pelan. Lalu ia pergi. ¶"},
         {"“Aduh!” katanya pelan.", "Lalu ia pergi."}},
        {"a year at a sentence's end, and list numbers",
         {"Indonesia merdeka pada tahun 1945. Rakyat bergembira. ¶", "1. Pendahuluan ¶", "2. Isi ¶"},
         {"Indonesia merdeka pada tahun 1945.", "Rakyat bergembira.", "1. Pendahuluan", "2. Isi"}},
        {"headings without a dot, then a paragraph over two lines",
         {"BAB 1 ¶", "Mengenal Hewan ¶", "Hewan hidup di darat dan di air, ada yang",
          "terbang dan ada yang berenang. ¶"},
         {"BAB 1", "Mengenal Hewan",
          "Hewan hidup di darat dan di air, ada yang terbang dan ada yang berenang."}},
        {"a gap between paragraphs of full lines",
         {"Paragraf pertama berakhir tanpa tanda baca apa pun", "",
          "Paragraf kedua dimulai di baris ini juga"},
         {"Paragraf pertama berakhir tanpa tanda baca apa pun", "Paragraf kedua dimulai di baris ini juga"}},
        {"words cut at a line's end",
         {"Buku ilmu penge-", "tahuan alam untuk anak-", "anak sekolah dasar. ¶"},
         {"Buku ilmu pengetahuan alam untuk anak-anak sekolah dasar."}},
        {"the page ends mid-sentence",
         {"Kalimat ini terpotong di akhir halaman dan"},
         {"Kalimat ini terpotong di akhir halaman dan"}},
        {"blank words are dropped", {"Halo   dunia. ¶"}, {"Halo dunia."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(splitSentences(layout(c.lines))), c.sentences);
    }
    // A page without words gives no sentences, not one empty sentence.
    EXPECT_TRUE(splitSentences({}).isEmpty());
}

TEST(ReadAloudSentences, CarryTheirWordsBoxesAndFollowColumns)
{
    // Two columns: the sentence goes on from the bottom of the first to the top of the second.
    const QList<ReadAloudWord> words = {
        {QStringLiteral("Sungai"), QRectF(50, 100, 36, 12)},
        {QStringLiteral("mengalir"), QRectF(120, 100, 48, 12)},
        {QStringLiteral("dari"), QRectF(50, 114, 24, 12)},
        {QStringLiteral("gunung"), QRectF(132, 114, 36, 12)},
        {QStringLiteral("menuju"), QRectF(300, 100, 36, 12)},
        {QStringLiteral("laut."), QRectF(388, 100, 30, 12)},
        {QStringLiteral("Airnya"), QRectF(300, 114, 36, 12)},
        {QStringLiteral("jernih."), QRectF(346, 114, 42, 12)},
    };
    // The top goes back from 114 to 100 between "gunung" and "menuju", where the second column
    // begins. Both lines of the first column end at 168, so they count as full, and no end mark
    // stands there: the sentence has to go on.
    const QList<ReadAloudSentence> sentences = splitSentences(words);
    ASSERT_EQ(texts(sentences), (QStringList{"Sungai mengalir dari gunung menuju laut.", "Airnya jernih."}));
    QList<QRectF> first;
    for (int i = 0; i < 6; ++i)
        first.append(words[i].box);
    // One box for each word, in reading order, across both columns. The highlight is drawn from
    // these, so a missing or swapped box would mark the wrong words.
    EXPECT_EQ(sentences[0].boxes, first);
    EXPECT_EQ(sentences[1].boxes, (QList<QRectF>{words[6].box, words[7].box}));

    // An engine's own line ends count even where the boxes would not show one.
    QList<ReadAloudWord> flagged = layout({"Judul tanpa titik ¶"});
    flagged.append(layout({"Isi halaman yang panjang sekali tanpa titik di akhir"}));
    // Every box gets the same top, so the positions no longer tell where the title ends and the
    // text begins.
    for (ReadAloudWord& w : flagged)
        w.box.moveTop(60);
    // Index 2 is "titik", the last of the title's three words. The flag on it is now the only sign
    // of the line's end.
    flagged[2].lineEnd = true;
    EXPECT_EQ(texts(splitSentences(flagged)),
              (QStringList{"Judul tanpa titik", "Isi halaman yang panjang sekali tanpa titik di akhir"}));
}

TEST(ReadAloudSentences, AnOverlongSentenceIsCutAtItsLastCommaOrAtTheLimit)
{
    // Seventy words with no end mark, and the only comma on the 40th. The comma is found only if
    // kMaxSentenceWords is at least 40, and a cut is needed only if it is below 70, so a new limit
    // outside that range breaks this test.
    QStringList withComma;
    for (int i = 1; i <= 70; ++i)
        withComma.append(i == 40 ? QStringLiteral("kata,") : QStringLiteral("kata"));
    // All the words stand on one line, far wider than the block, so the computed space is
    // negative. The words overlap but each still starts about 5 further right than the one before,
    // which keeps them a single line in order.
    QList<ReadAloudSentence> sentences = splitSentences(layout({withComma.join(u' ')}));
    ASSERT_EQ(sentences.size(), 2);
    EXPECT_EQ(sentences[0].boxes.size(), 40);
    // The comma stays with the part before it, and the next part starts without the space that
    // followed.
    EXPECT_TRUE(sentences[0].text.endsWith(u','));
    EXPECT_EQ(sentences[1].boxes.size(), 30);
    EXPECT_FALSE(sentences[1].text.startsWith(u' '));

    sentences = splitSentences(layout({QStringList(70, QStringLiteral("kata")).join(u' ')}));
    ASSERT_EQ(sentences.size(), 2);
    // With no comma to cut at, the first part takes exactly as many words as the limit allows and
    // the second takes the rest.
    EXPECT_EQ(sentences[0].boxes.size(), kMaxSentenceWords);
    EXPECT_EQ(sentences[1].boxes.size(), 70 - kMaxSentenceWords);
}

// A book whose pages' words come in a later turn of the event loop, as the reader's engine gives them.
class FakeBook : public ReadAloudText {
public:
    // The index is the page number. An empty list is a page without text, which a reading has to
    // pass over.
    QList<QList<ReadAloudWord>> pages;
    int reading = 0; // page reads not answered yet

    int pageCount() const override { return int(pages.size()); }
    // Answers one turn of the event loop after it was asked. It touches the book again after the
    // wait, so the book has to outlive each read under way. A page number outside the book gives
    // an empty list, since value() does not fail.
    QCoro::Task<QList<ReadAloudWord>> pageWords(int page) override
    {
        ++reading;
        co_await nextEventLoopTurn();
        --reading;
        co_return pages.value(page);
    }
};

// Holds a small book of three pages, a fake engine and the reading under test. A test calls make()
// first, starts a reading, and then plays the engine's part by finishing or failing sentences.
class ReadAloudTest : public ::testing::Test {
protected:
    // Page 0 holds two sentences, of four and three words, and page 2 holds one of four words. The
    // tests count sentences and boxes by these numbers, so changing a text here changes their
    // expectations.
    ReadAloudTest()
    {
        book.pages = {
            layout({"Kancil berlari ke hutan. Ia lapar sekali. ¶"}),
            {}, // a picture without text
            layout({"Buaya menunggu di sungai. ¶"}),
        };
    }
    // The reading goes first, so that it asks for no more pages. The event loop then runs until
    // the last page read has been answered, because a read that is still suspended would resume on
    // a book already destroyed.
    ~ReadAloudTest() override
    {
        readAloud.reset();
        waitUntil([this] { return book.reading == 0; });
    }
    // Separate from the constructor so that a test can set up its log capture first and choose the
    // engine. The reading gets a plain pointer to the book, which the fixture owns.
    void make(SpeechEngine* withEngine)
    {
        readAloud = std::make_unique<ReadAloud>(withEngine);
        readAloud->setText(&book);
    }
    // Lets the sentence the engine just finished give way to the next one (a page may have to be read first).
    void finishSentence()
    {
        // Counted before the engine finishes, because the next sentence may be spoken during that
        // very call.
        const int before = int(engine.said.size());
        engine.finishUtterance();
        // At the end of the book no further sentence comes, so a stopped reading ends the wait
        // too; otherwise it would run to its limit.
        waitUntil([&] { return engine.said.size() > before || readAloud->state() == State::Stopped; }, 2000);
    }

    // The reading holds pointers to the engine and the book. Members are destroyed in reverse
    // order, so it has to stay declared after them.
    FakeSpeechEngine engine;
    FakeBook book;
    std::unique_ptr<ReadAloud> readAloud;
};

TEST_F(ReadAloudTest, ReadsSentenceBySentenceOverThePagesAndHighlightsEach)
{
    test::LogCapture log;
    make(&engine);
    // The engine is asked for an Indonesian voice when the reading is created, before anything is
    // started.
    EXPECT_EQ(engine.preparedFor.value(0), QLocale(QLocale::Indonesian, QLocale::Indonesia));
    QSignalSpy highlights(readAloud.get(), &ReadAloud::sentenceChanged);
    readAloud->start(0);
    EXPECT_EQ(readAloud->state(), State::Reading);
    // The words of the page arrive in a later turn, so the state is already Reading while nothing
    // has been said yet.
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 1; }, 2000));
    finishSentence();
    finishSentence(); // page 1 has no text: page 2 follows
    ASSERT_EQ(engine.said,
              (QStringList{"Kancil berlari ke hutan.", "Ia lapar sekali.", "Buaya menunggu di sungai."}));
    // This is the last sentence of the last page, so the reading stops within the call and the
    // state needs no wait.
    engine.finishUtterance();
    EXPECT_EQ(readAloud->state(), State::Stopped);

    const QList<ReadAloudWord>& first = book.pages[0];
    // The expected highlights side by side with the pages below: seven words of page 0 split four
    // and three, the four of page 2, and finally no boxes with page -1, which clears the highlight
    // at the end.
    const QList<QList<QRectF>> boxes = {
        {first[0].box, first[1].box, first[2].box, first[3].box},
        {first[4].box, first[5].box, first[6].box},
        {book.pages[2][0].box, book.pages[2][1].box, book.pages[2][2].box, book.pages[2][3].box},
        {},
    };
    const QList<int> pages = {0, 0, 2, -1};
    // The empty page sends no signal of its own: three sentences and the clearing make four.
    ASSERT_EQ(highlights.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(highlights[i][0].toInt(), pages[i]) << i;
        EXPECT_EQ(highlights[i][1].value<QList<QRectF>>(), boxes[i]) << i;
    }
    // The log counts pages from 1, so start(0) is reported as page 1.
    EXPECT_TRUE(log.contains(QStringLiteral("Read aloud started at page 1")));
    EXPECT_TRUE(log.contains(QStringLiteral("Read aloud finished at the end of the book")));
}

TEST_F(ReadAloudTest, StartsAtThePageAskedForAndAgainOverAReading)
{
    test::LogCapture log;
    make(&engine);
    readAloud->start(2);
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 1; }, 2000));
    EXPECT_EQ(engine.said.back(), QStringLiteral("Buaya menunggu di sungai."));
    EXPECT_EQ(readAloud->page(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Read aloud started at page 3")));

    // A new start silences the sentence being read; its late end moves nothing on.
    readAloud->start(0);
    // The old sentence is silenced at once, while the words for the new one are still to come, so
    // nothing is being spoken at this point.
    EXPECT_FALSE(engine.speaking());
    // Plays an engine that still reports the end of the silenced sentence. Taken for the end of
    // the new one, it would skip the first sentence of page 0.
    engine.finishUtterance();
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 2; }, 2000));
    EXPECT_EQ(engine.said.back(), QStringLiteral("Kancil berlari ke hutan."));
    EXPECT_EQ(readAloud->sentenceBoxes().size(), 4);
}

TEST_F(ReadAloudTest, PausesResumesAndStops)
{
    test::LogCapture log;
    make(&engine);
    // Watches from before the start, so that the count near the end covers each change of state.
    QSignalSpy states(readAloud.get(), &ReadAloud::stateChanged);
    readAloud->start(0);
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 1; }, 2000));

    readAloud->pause();
    EXPECT_EQ(readAloud->state(), State::Paused);
    EXPECT_TRUE(engine.paused);
    readAloud->resume();
    EXPECT_EQ(readAloud->state(), State::Reading);
    EXPECT_EQ(engine.resumptions, 1);

    // Paused while the next page is read: its sentence is highlighted but waits for the resumption.
    finishSentence();
    // Ends the last sentence of page 0, which sends the reading off to fetch the next page. The
    // pause follows before the event loop can deliver it.
    engine.finishUtterance();
    readAloud->pause();
    QSignalSpy highlights(readAloud.get(), &ReadAloud::sentenceChanged);
    ASSERT_TRUE(highlights.wait(2000));
    EXPECT_EQ(highlights.back()[0].toInt(), 2);
    // Still the two sentences of page 0: the third is shown but not spoken.
    EXPECT_EQ(engine.said.size(), 2);
    readAloud->resume();
    // The waiting sentence is handed to the engine within resume() itself, so no wait is needed.
    EXPECT_EQ(engine.said.back(), QStringLiteral("Buaya menunggu di sungai."));

    readAloud->stop();
    EXPECT_EQ(readAloud->state(), State::Stopped);
    EXPECT_FALSE(engine.speaking());
    EXPECT_EQ(readAloud->page(), -1);
    EXPECT_EQ(highlights.back()[0].toInt(), -1);
    EXPECT_EQ(states.size(), 6); // reading, paused, reading, paused, reading, stopped
    EXPECT_TRUE(log.contains(QStringLiteral("Read aloud paused")));
    EXPECT_TRUE(log.contains(QStringLiteral("Read aloud resumed")));
    EXPECT_TRUE(log.contains(QStringLiteral("Read aloud stopped")));

    // Stopped while a page is read: the page is dropped when it comes.
    readAloud->start(0);
    // Three sentences were said before this start, so the fourth is the first one of the new
    // reading.
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 4; }, 2000));
    finishSentence();
    engine.finishUtterance();
    // Stops while the read begun by the line above is still unanswered.
    readAloud->stop();
    waitUntil([&] { return book.reading == 0; });
    // The read has been answered by now. These 20 milliseconds give a reading that wrongly goes on
    // the time to speak.
    QTest::qWait(20);
    EXPECT_EQ(engine.said.size(), 5) << engine.said.join(u'|').toStdString();
    EXPECT_EQ(readAloud->state(), State::Stopped);
}

TEST_F(ReadAloudTest, SetsItsPaceOnTheSharedEngine)
{
    make(&engine);
    readAloud->setRate(0.3);
    EXPECT_DOUBLE_EQ(engine.rate(), 0.3);
    readAloud->setRate(5);
    // The pace is held to an upper limit of 1.0, so 5 is taken as 1.0 and not refused.
    EXPECT_DOUBLE_EQ(readAloud->rate(), 1.0);
    readAloud->setRate(-0.3);
    engine.setRate(0.6); // another book's reading
    readAloud->start(0);
    // Each reading keeps its own pace and sets it again when it starts. Otherwise the 0.6 left on
    // the shared engine would carry over.
    EXPECT_DOUBLE_EQ(engine.rate(), -0.3);
}

TEST_F(ReadAloudTest, StopsWhenTheEngineFailsOrAnotherReadingTakesIt)
{
    test::LogCapture log;
    make(&engine);
    readAloud->start(0);
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 1; }, 2000));
    // A failure stops the reading within the call and is logged with its own reason, unlike a stop
    // that was asked for.
    engine.failUtterance();
    EXPECT_EQ(readAloud->state(), State::Stopped);
    EXPECT_TRUE(log.contains(QStringLiteral("Read aloud stopped: the speech engine failed")));

    ReadAloud other(&engine);
    other.setText(&book);
    readAloud->start(0);
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 2; }, 2000));
    // Both readings use the same engine, which speaks for one at a time. The newcomer wins, and
    // the earlier one has to notice and stop itself.
    other.start(2);
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 3; }, 2000));
    EXPECT_EQ(readAloud->state(), State::Stopped);
    EXPECT_EQ(other.state(), State::Reading);
    EXPECT_TRUE(log.contains(QStringLiteral("Read aloud stopped: the speech engine was taken over")));
    // Ends the second reading while the engine it speaks through is still there.
    other.stop();
}

TEST_F(ReadAloudTest, ButtonsWithoutAnEngineOrAVoiceAreDisabledAndSayWhy)
{
    struct Case {
        Availability availability;
        QString tip;
    };
    const QList<Case> cases = {
        {Availability::NoEngine, "Bacakan tidak tersedia: tidak ada mesin suara di perangkat ini"},
        {Availability::NoVoice,
         "Bacakan tidak tersedia: tidak ada suara berbahasa Indonesia di perangkat ini"},
        {Availability::Unknown, "Bacakan: menyiapkan mesin suara…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.availability));
        FakeSpeechEngine unavailable(c.availability);
        QWidget window;
        // The title bar belongs to the window, which deletes it. The controls are declared later
        // than the window and so are destroyed before it.
        auto* bar = new TitleBar(QStringLiteral("Buku"), true, &window);
        ReadAloud reading(&unavailable);
        reading.setText(&book);
        // The function passed last tells the controls which page is being looked at, which is
        // where a reading begins.
        ReadAloudControls controls(&reading, bar, &window, [] { return 0; });
        EXPECT_FALSE(controls.playButton()->isEnabled());
        EXPECT_FALSE(controls.paceButton()->isEnabled());
        EXPECT_EQ(controls.playButton()->toolTip(), c.tip);
        EXPECT_EQ(controls.playButton()->accessibleName(), QStringLiteral("Bacakan"));
        // The reason is given twice, as a tooltip and as the accessible description, so that a
        // screen reader can tell it as well.
        EXPECT_EQ(controls.playButton()->accessibleDescription(), c.tip);
        // Goes round the disabled button, first by the controls' own action and then by the
        // reading itself. Neither may start anything.
        controls.trigger();
        reading.start(0);
        EXPECT_EQ(reading.state(), State::Stopped);
        EXPECT_TRUE(unavailable.said.isEmpty());
    }

    // No engine at all.
    ReadAloud none(nullptr);
    // A null engine is allowed and counts as none being there.
    EXPECT_EQ(none.availability(), Availability::NoEngine);

    // An answer that comes late enables the buttons; one that takes the engine away stops the reading.
    FakeSpeechEngine late(Availability::Unknown);
    QWidget window;
    auto* bar = new TitleBar(QStringLiteral("Buku"), true, &window);
    make(&late);
    ReadAloudControls controls(readAloud.get(), bar, &window, [] { return 0; });
    // The buttons follow the engine's answer directly, without being built again. The tooltip then
    // names the key, and the description that gave the reason is emptied.
    late.answer(Availability::Available);
    EXPECT_TRUE(controls.playButton()->isEnabled());
    EXPECT_EQ(controls.playButton()->toolTip(), QStringLiteral("Bacakan (Ctrl+Shift+S)"));
    EXPECT_TRUE(controls.playButton()->accessibleDescription().isEmpty());
    readAloud->start(0);
    // The engine disappears in the middle of a reading, which has to stop and not wait for an end
    // of sentence that will not come.
    late.answer(Availability::NoEngine);
    EXPECT_EQ(readAloud->state(), State::Stopped);
    EXPECT_FALSE(controls.playButton()->isEnabled());
}

TEST_F(ReadAloudTest, ButtonsStartPauseResumeStopAndSetThePace)
{
    make(&engine);
    QWidget window;
    auto* bar = new TitleBar(QStringLiteral("Buku"), true, &window);
    // Captured by reference below, so changing it later moves the page that the next start begins
    // at.
    int lookedAt = 2;
    ReadAloudControls controls(readAloud.get(), bar, &window, [&] { return lookedAt; });
    QToolButton* play = controls.playButton();
    EXPECT_TRUE(play->isEnabled());
    // The window is not shown yet, so isVisible() would be false for everything in it.
    // isVisibleTo() asks whether the button would appear along with the window.
    EXPECT_FALSE(controls.stopButton()->isVisibleTo(&window));

    play->click();
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 1; }, 2000));
    EXPECT_EQ(readAloud->page(), 2);
    // The one button starts, pauses and resumes, and its name tells what the next press will do:
    // "Jeda" for pause while reading, "Lanjutkan" for resume while paused.
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Jeda bacakan"));
    EXPECT_TRUE(controls.stopButton()->isVisibleTo(&window));
    EXPECT_EQ(controls.stopButton()->accessibleName(), QStringLiteral("Hentikan bacakan"));
    play->click();
    EXPECT_EQ(readAloud->state(), State::Paused);
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Lanjutkan bacakan"));
    EXPECT_EQ(play->toolTip(), QStringLiteral("Lanjutkan bacakan (Ctrl+Shift+S)"));
    play->click();
    EXPECT_EQ(readAloud->state(), State::Reading);
    controls.stopButton()->click();
    EXPECT_EQ(readAloud->state(), State::Stopped);
    EXPECT_FALSE(controls.stopButton()->isVisibleTo(&window));

    // The key does what the button does, wherever the focus is in the page.
    window.show();
    // Shortcuts work only in an active window, so the key presses below need the window shown and
    // activated first.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A page other than the one the button started at, so the sentence that follows shows that the
    // key asks for the page anew.
    lookedAt = 0;
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 2; }, 2000));
    EXPECT_EQ(engine.said.back(), QStringLiteral("Kancil berlari ke hutan."));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(readAloud->state(), State::Paused);

    QToolButton* pace = controls.paceButton();
    EXPECT_EQ(pace->accessibleName(), QStringLiteral("Kecepatan bacakan"));
    EXPECT_EQ(pace->toolTip(), QStringLiteral("Kecepatan bacakan: Normal"));
    // The menu has one choice for each pace in paces(), so index 3 means the fourth of them.
    const QList<QAction*> choices = pace->menu()->actions();
    ASSERT_EQ(choices.size(), ReadAloudControls::paces().size());
    choices[3]->trigger();
    EXPECT_DOUBLE_EQ(engine.rate(), 0.3);
    EXPECT_EQ(pace->toolTip(), QStringLiteral("Kecepatan bacakan: Cepat"));
    EXPECT_TRUE(choices[3]->isChecked());
    // The choices exclude one another: picking one clears the mark on another.
    EXPECT_FALSE(choices[2]->isChecked());
}

TEST_F(ReadAloudTest, TheLogCarriesWhatReadAloudDoesAndNoneOfTheBook)
{
    test::LogCapture log;
    make(&engine);
    // Takes the reading through each thing that it logs: two starts, a pause, a resumption, a
    // failure and a stop.
    readAloud->start(0);
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 1; }, 2000));
    readAloud->pause();
    readAloud->resume();
    finishSentence();
    finishSentence();
    engine.failUtterance();
    readAloud->start(0);
    ASSERT_TRUE(waitUntil([&] { return engine.said.size() == 4; }, 2000));
    readAloud->stop();

    // Those six events must each have left a line. This also keeps the search below from passing
    // on an empty log.
    EXPECT_GE(log.lines().size(), 6);
    QStringList bookWords;
    for (const QList<ReadAloudWord>& page : book.pages) {
        // The word is copied because remove() changes it. Stripping the punctuation turns "hutan."
        // into "hutan", which would also be found in a line that has no dot after it.
        for (ReadAloudWord w : page) {
            // Short words ("ke", "di") are parts of ordinary English lines too.
            if (w.text.remove(QRegularExpression(QStringLiteral("\\W"))).size() >= 4)
                bookWords.append(w.text);
        }
    }
    // Compares every collected word with every line and ignores case, so a sentence logged in part
    // or in capitals is found as well.
    for (const QString& line : log.lines()) {
        for (const QString& word : bookWords)
            EXPECT_FALSE(line.contains(word, Qt::CaseInsensitive))
                << line.toStdString() << " / " << word.toStdString();
    }
}

} // namespace
