// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "reader_engine/pdf_outline.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

class QIODevice;
class QThreadPool;

namespace lorevane {

// A link on a page: an area that leads to a place in the book, or to an address outside it (which the reader
// never opens).
struct PdfLink {
    QRectF area;      // on its page, in points from the page's top left
    int page = -1;    // the page it leads to, or -1
    QPointF location; // on that page, in points from its top left
    QString url;      // an address outside the book

    bool isInternal() const { return page >= 0 && url.isEmpty(); }
};

// One word of a page's text, in page points from the page's top left.
struct TextWord {
    QString text;
    QRectF box;
    // One box per QChar of text when the engine gives them; empty when it gives only the word's box.
    QList<QRectF> characters;
    bool spaceAfter = false; // a space separates it from the next word on its line
    bool lineEnd = false;    // the last word of its line
};

// A run of a page's text, as a selection holds it.
struct TextSpan {
    QString text;
    QList<QRectF> boxes; // one per word, or part of a word, that it covers, in reading order

    bool isEmpty() const { return text.isEmpty(); }
};

// The text of one page as words in reading order: what selection and find work on, whatever the engine.
struct PageText {
    QList<TextWord> words;

    bool isEmpty() const { return words.isEmpty(); }
    // The words joined as a reader copies them: a space between words of a line, a line break after a line.
    QString plainText() const;
    // Every word's box, in reading order.
    QList<QRectF> wordBoxes() const;
    // Where `query` occurs (case ignored): for each occurrence, the boxes it covers, one per word it touches
    // (cut to the characters it covers where the engine gives their boxes). A match may span a line break.
    QList<QList<QRectF>> find(const QString& query) const;
    // The text from the character at (or else nearest to) one point to the one at or nearest the other, both
    // included, whichever comes first in reading order. Nearest means on the same line if any is, else by
    // distance. Empty on a page without text.
    TextSpan between(QPointF a, QPointF b) const;
};

// What to draw: a region of one page, the whole page being imageSize pixels large.
struct RenderRequest {
    int page = 0;
    QSize imageSize; // the whole page at the wanted scale
    QRect region;    // within imageSize; an empty one means the whole page
    bool annotations = true;
};

// What a book may make the reader hold, whatever its engine reports: the document's calls bound their results to
// these, so a damaged or hostile file cannot make the view lay out, draw or keep an absurd amount.
struct ReaderLimits {
    static constexpr int kMaxPages = 100'000; // the longest real books have a few thousand
    // Points (200 inches, the largest page the PDF format allows); a page's longer side beyond it is scaled
    // down to it, with its text and links. A side under a point makes the page unreadable.
    static constexpr qreal kMaxPageSide = 14'400;
    static constexpr qreal kMinPageSide = 1;
    static constexpr qsizetype kMaxWordsPerPage = 20'000; // a dense real page has a few thousand
    static constexpr qsizetype kMaxWordLength = 1'000;    // QChars; a long address with no space fits
    static constexpr qsizetype kMaxLinksPerPage = 2'000;  // reference manuals have up to about a hundred
    static constexpr qsizetype kMaxUrlLength = 4'096;     // QChars of a link's address (only ever shown)
    static constexpr qsizetype kMaxTitleLength = 1'000;   // QChars of the book's title or an outline entry's
    // A render's whole page and region, in pixels: QPainter's raster coordinates end at 32767, and an A4 page
    // at zoom 3 on a screen of twice the density is 32 M pixels (128 MiB).
    static constexpr int kMaxImageSide = 32'767;
    static constexpr qint64 kMaxImagePixels = 48'000'000;
};

// An open book, whichever engine reads it. Calls may come from any thread: the document serialises them (a
// call waits for the one under way: a text request from the UI thread waits for the worker's page render, or
// for the whole outline while it is read) and the adapters keep no thread affinity. pageCount() and title() are
// read at opening and never wait. Different documents may be used on different threads at once.
class ReaderDocument {
public:
    virtual ~ReaderDocument();

    int pageCount() const { return std::min(m_pageCount, ReaderLimits::kMaxPages); }
    // The book's title from its metadata; empty when it has none.
    QString title() const { return m_title.left(ReaderLimits::kMaxTitleLength); }

    // In points; an empty size for a page the engine cannot read. Every result below is bounded by
    // ReaderLimits, and a page outside pageCount() has none.
    QSizeF pageSize(int page);
    // The region as an ARGB32_Premultiplied image of the region's size, or a null image when the page cannot be
    // drawn, the image would be larger than ReaderLimits allow, or `cancelled` was set (from any thread) before
    // the render ended; a render cancelled while it waits for the call under way never reaches the engine. An
    // engine that cannot stop a page under way checks the flag before and after it, and drops the image. The
    // paper may be left transparent: paint white beneath.
    QImage render(const RenderRequest& request, const std::atomic_bool* cancelled = nullptr);
    PageText text(int page);
    // Links with a valid area and a target (a page of this book or an address); empty for a page without any.
    QList<PdfLink> links(int page);
    // The book's outline, at most maxEntries entries and maxDepth levels deep.
    PdfOutline outline(int maxEntries = PdfOutline::kMaxEntries, int maxDepth = PdfOutline::kMaxDepth);

protected:
    // What each engine does, called one at a time.
    virtual QSizeF readPageSize(int page) = 0;
    virtual QImage renderRegion(const RenderRequest& request, const std::atomic_bool* cancelled) = 0;
    virtual PageText readText(int page) = 0;
    virtual QList<PdfLink> readLinks(int page) = 0;
    virtual PdfOutline readOutline(int maxEntries, int maxDepth) = 0;

    int m_pageCount = 0;
    QString m_title;

private:
    // How much a page oversized beyond ReaderLimits is scaled down (1 for any other page); 0 when unreadable.
    qreal pageScale(int page);

    std::mutex m_calls;
};

// A PDF engine. open() reads the book from a random-access device as it needs it, for the document's whole
// life: the device must outlive the document, and nothing else may read it meanwhile.
//
// The engine owns the threads its books' work runs on (threads()), kept while it lives: what the engine and the
// allocator readied for one book (see warmUp) is still there for the next. Work queued there holds the engine
// (a shared_ptr) for as long as it runs; the engine that goes on one of its own threads hands them to the thread
// that made it, which lets them end there, so that closing a book never waits for its work.
class ReaderEngine {
public:
    ReaderEngine();
    virtual ~ReaderEngine();
    ReaderEngine(const ReaderEngine&) = delete;
    ReaderEngine& operator=(const ReaderEngine&) = delete;

    virtual QString name() const = 0;
    // Null when the device holds no PDF the engine can read (damaged, or locked by a password). May run on any
    // thread, and the document's calls read the device from theirs: it must allow reads from any thread, one at
    // a time.
    virtual std::unique_ptr<ReaderDocument> open(QIODevice* device) = 0;
    // Readies what every book needs (the engine's global state, fonts, memory) so that the first book opens as
    // fast as the next. Meant for threads(), where the viewer's engine work runs; does nothing unless the engine
    // has such state.
    virtual void warmUp() {}

    // Two threads that never expire: a thread that ended would take its warm heap with it, and a page the engine
    // cannot stop drawing (for a book that closed, or a page scrolled away) never holds up the next work.
    QThreadPool& threads() const { return *m_threads; }
    // Said by work for a book before it is queued on threads(): a warm-up still under way stops short, as the
    // book would otherwise wait behind it.
    void markWanted() { m_wanted.store(true, std::memory_order_relaxed); }
    bool isWanted() const { return m_wanted.load(std::memory_order_relaxed); }

private:
    QThreadPool* m_threads;
    std::atomic_bool m_wanted = false;
};

} // namespace lorevane
