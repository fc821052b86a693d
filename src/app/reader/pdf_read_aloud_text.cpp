// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_read_aloud_text.h"

#include "app/reader/open_book.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace lorevane {

QList<ReadAloudWord> readAloudWords(const PageText& text)
{
    QList<ReadAloudWord> words;
    words.reserve(text.words.size());
    bool glued = false; // the previous word runs on into this one
    for (const TextWord& word : text.words) {
        if (glued && !words.isEmpty()) {
            ReadAloudWord& last = words.back();
            last.text += word.text;
            last.box = last.box.united(word.box);
            last.lineEnd = word.lineEnd;
        } else {
            words.append(ReadAloudWord{word.text, word.box, word.lineEnd});
        }
        glued = !word.spaceAfter && !word.lineEnd;
    }
    return words;
}

PdfReadAloudText::PdfReadAloudText(OpenBook* book, QObject* parent)
    : QObject(parent)
    , m_book(book)
{
}

PdfReadAloudText::~PdfReadAloudText()
{
    if (m_book)
        m_book->cancelTasks(this);
}

int PdfReadAloudText::pageCount() const { return m_book ? m_book->pageCount() : 0; }

QCoro::Task<QList<ReadAloudWord>> PdfReadAloudText::pageWords(int page)
{
    if (!m_book || !m_book->document())
        co_return QList<ReadAloudWord>();
    // The promise rides with the task: a task the book drops (another document, this object gone) takes it
    // along, which cancels the future, and the page comes back empty instead of never.
    auto promise = std::make_shared<QPromise<void>>();
    auto words = std::make_shared<QList<ReadAloudWord>>();
    promise->start();
    QFuture<void> done = promise->future();
    m_book->queueTask(this, [page, promise, words](ReaderDocument* document) -> std::function<void()> {
        QList<ReadAloudWord> found = readAloudWords(document->text(page));
        return [promise, words, found = std::move(found)]() mutable {
            *words = std::move(found);
            promise->finish();
        };
    });
    co_await done;
    co_return done.isCanceled() ? QList<ReadAloudWord>() : std::move(*words);
}

} // namespace lorevane
