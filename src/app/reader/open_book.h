// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "app/reader/pdf_text_selector.h"
#include "core/models/reading_position.h"
#include "reader_engine/pdf_outline.h"
#include "reader_engine/reader_engine.h"
#include "reader_engine/reader_jobs.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>

#include <memory>
#include <optional>

class QIODevice;

namespace lorevane {

class PdfSearch;

// A book open in the reader, apart from any widget: the document and the engine work for it, the page being read,
// the links and outline read from it, the search in it, the reader's selection, the sentence read aloud, where the
// reader is and the way it is shown (night reading). The reader view paints it and turns input into changes of it; the find bar,
// the outline panel, the page selector, read aloud and the text screen readers are given observe it.
//
// Its engine work runs in its ReaderJobs, one worker job at a time. The view picks the pages the queue measures and
// draws (it alone knows what is visible); others queue tasks (queueTask), which run between the view's visible and
// background work.
class LOREVANE_APP_EXPORT OpenBook : public QObject {
    Q_OBJECT
public:
    // engine: what open() reads books with; without one a book fails to open.
    explicit OpenBook(std::shared_ptr<ReaderEngine> engine, QObject* parent = nullptr);
    ~OpenBook() override;

    // The engine work for the document; the view sets its job picker and page renderer and shows what comes back.
    ReaderJobs* jobs() const { return m_jobs; }
    ReaderDocument* document() const { return m_jobs->document(); }
    int pageCount() const;
    bool hasDocumentError() const { return m_openFailed; }

    // Works on this document, which its caller keeps alive meanwhile (the queue waits for a job on it before it
    // lets go of it); nullptr for none. documentLoaded and documentChanged follow at once.
    void setDocument(ReaderDocument* document);
    // Reads the book on device with the engine on a worker; documentLoaded and documentChanged follow when it is
    // read, or at once when it cannot be (no engine).
    void open(std::shared_ptr<QIODevice> device, ReaderJobs::Opening opening);

    // Other work that needs the engine (searching, reading the outline or a page's text): `work` runs on the
    // worker with the document, in the order queued; what it returns runs on this thread afterwards, unless
    // `owner` is gone, its tasks were cancelled or the document changed meanwhile.
    void queueTask(QObject* owner, ReaderJobs::Work work) { m_jobs->queueTask(owner, std::move(work)); }
    // Drops the owner's queued tasks, and the result of its task under way.
    void cancelTasks(QObject* owner) { m_jobs->cancelTasks(owner); }

    // The page being read (the one under the view's centre), -1 without pages. The view sets it.
    int centrePage() const { return m_centrePage; }
    void setCentrePage(int page);

    // The page's links once read; nullopt before.
    std::optional<QList<PdfLink>> pageLinks(int page) const;
    // Reads the links of those of these pages not read yet, in an engine task, one batch at a time: pages asked
    // for while a batch is read wait for the next call.
    void readLinks(const QList<int>& pages);

    // The book's outline, empty until it is read (after each document change).
    const PdfOutline& outline() const { return m_outline; }

    // Find in the book: its matches are drawn over the pages, the current one shown.
    PdfSearch* search() const { return m_search; }

    const PdfTextSelection& selection() const { return m_selection; }
    void setSelection(PdfTextSelection selection);

    // The sentence being read aloud: its page and its boxes joined into lines, in page points; -1 for none.
    int spokenPage() const { return m_spokenPage; }
    const QList<QRectF>& spokenLines() const { return m_spokenLines; }
    void setSpokenSentence(int page, const QList<QRectF>& boxes);

    // Where the reader is in the document: the page at the view's top, how far down it, and the zoom. The view
    // keeps it current while the document has pages; the viewer saves it for the next opening.
    const ReadingPosition& position() const { return m_position; }
    void setPosition(const ReadingPosition& position);

    // Pages shown with inverted colours (images included), for reading in the dark.
    bool isNightMode() const { return m_nightMode; }
    void setNightMode(bool on);

Q_SIGNALS:
    // A document came (or went, or failed to open), with what its load read: the view lays it out and places its
    // start page before documentChanged tells everyone else.
    void documentLoaded(const ReaderJobs::Opened& loaded);
    // Another document (or none); everything read of the last one, and queued tasks, were dropped.
    void documentChanged();
    void centrePageChanged(int page);
    void linksRead();
    // The outline was read, or dropped with its document.
    void outlineChanged();
    void selectionChanged();
    void spokenSentenceChanged();
    // The reader moved or zoomed, or another document was laid out.
    void positionChanged();
    void nightModeChanged(bool on);

private:
    void documentStatusChanged(const ReaderJobs::Opened& loaded = {});
    void readOutline();

    // Made before the search, which queues its tasks here.
    ReaderJobs* m_jobs;
    bool m_openFailed = false;
    int m_centrePage = -1;
    // Links of the pages shown so far, read one batch at a time by tasks that this object owns.
    QObject* m_linkTasks;
    QHash<int, QList<PdfLink>> m_links;
    bool m_readingLinks = false;
    QObject* m_outlineTask;
    PdfOutline m_outline;
    PdfSearch* m_search;
    PdfTextSelection m_selection;
    int m_spokenPage = -1;
    QList<QRectF> m_spokenLines;
    ReadingPosition m_position;
    bool m_nightMode = false;
};

} // namespace lorevane
