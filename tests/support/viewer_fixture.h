// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The protected viewer in a window of its own, over the offline screens' fakes: the fixture of the viewer's tests,
// its find bar's and its outline panel's.
#include "app/reader/pdf_reader_view.h"
#include "app/reader/pdf_viewer_screen.h"
#include "app/ui/page.h"
#include "app/ui/page_stack.h"
#include "support/offline_fakes.h"
#include "support/pdf_samples.h"
#include "support/task_helpers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace lorevane::test {

class ViewerTest : public ::testing::Test {
protected:
    using Body = PdfViewerScreen::Body;

    void SetUp() override
    {
        window.resize(800, 700);
        stack = new PageStack(&window);
        stack->resize(window.size());
        window.show();
        services.pdfs.insert(QStringLiteral("BOOK"), test::makeSamplePdf(3, 5));
    }

    void TearDown() override
    {
        // Pages go now, and the capture requests they leave behind are answered before the next test.
        delete stack;
        test::waitUntil([] { return false; }, 30);
    }

    // Pages leave the stack by deleteLater; outside a running event loop that needs a push.
    static bool waitGone(const QPointer<PdfViewerScreen>& page)
    {
        return test::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return page.isNull();
        });
    }

    // Over a stand-in for the bookshelf, as the bookshelf pushes it.
    PdfViewerScreen* open(const QString& code = QStringLiteral("BOOK"))
    {
        if (stack->depth() == 0)
            stack->push(new Page);
        auto* viewer = new PdfViewerScreen(services.context, test::book(code, QStringLiteral("Judul Buku")));
        stack->push(viewer);
        return viewer;
    }

    // A book of 30 pages, shown and laid out, scrolling without animation.
    PdfViewerScreen* openLongBook()
    {
        services.pdfs.insert(QStringLiteral("LONG"), test::makeSamplePdf(30, 5));
        PdfViewerScreen* viewer = open(QStringLiteral("LONG"));
        if (!test::waitUntil([&] {
                return viewer->body() == Body::Viewer && viewer->reader()->pageLayout().pageCount() == 30;
            }))
            return nullptr;
        viewer->reader()->setSmoothScrolling(false);
        return viewer;
    }

    PdfReaderView* openReader()
    {
        PdfViewerScreen* viewer = open();
        if (!test::waitUntil([&] { return viewer->body() == Body::Viewer; }))
            return nullptr;
        PdfReaderView* reader = viewer->reader();
        if (!test::waitUntil([&] { return reader->isPageRendered(0); }))
            return nullptr;
        return reader;
    }

    test::OfflineServices services;
    QWidget window;
    PageStack* stack = nullptr;
};

} // namespace lorevane::test
