// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Small real PDFs made on the spot with QPdfWriter, so the reader's tests run on what its engine really extracts.
#include "library-sim/pdf_navigation.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>
#include <QStringList>

#include "reader_engine/pdf_outline.h"

#include <algorithm>

namespace lorevane::test {

// Line `line` of page `page`: distinct words, so a selection shows exactly where it starts and ends.
inline QString sampleLine(int page, int line)
{
    return QStringLiteral("Halaman%1 baris%2 kata alpha beta gamma").arg(page + 1).arg(line + 1);
}

constexpr int kSampleLeft = 50;     // points from the page's left edge
constexpr int kSampleTop = 80;      // baseline of the first line, points from the top
constexpr int kSampleLineStep = 30; // points between baselines

// A5 pages (420 x 595 points), each with `lines` lines of 14-point text at the positions above.
inline QByteArray makeSamplePdf(int pages, int lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72); // one device unit per point
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        painter.setFont(font);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            for (int line = 0; line < lines; ++line)
                painter.drawText(kSampleLeft, kSampleTop + line * kSampleLineStep, sampleLine(page, line));
        }
    }
    return bytes;
}

// Pages of four sizes in turn (points): A5 portrait, letter landscape, a narrow tall page and A6. Every page after
// the first whose size differs from the first page's makes a layout estimated from it wrong.
inline QSizeF mixedPageSize(int page)
{
    static const QSizeF sizes[] = {{420, 595}, {792, 612}, {300, 900}, {298, 420}};
    return sizes[page % 4];
}

inline QByteArray makeMixedSizePdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(mixedPageSize(0), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                writer.setPageSize(QPageSize(mixedPageSize(page), QPageSize::Point));
                writer.newPage();
            }
            painter.drawText(kSampleLeft, kSampleTop, sampleLine(page, 0));
        }
    }
    return bytes;
}

// The area of line `line` of a sample page, in points from the page's top left.
inline QRectF sampleLineArea(int line)
{
    return {qreal(kSampleLeft), qreal(kSampleTop + line * kSampleLineStep - 14), 250, 18};
}

constexpr char kSampleOutsideUrl[] = "https://contoh.example/buku";

// makeSamplePdf(6, 5) with a nested outline, and on the first page a link over line 2 to the third page, 200
// points down, and one over line 4 to an address outside the book.
inline QByteArray makeNavigablePdf()
{
    const QList<sim::PdfOutlineItem> outline = {
        {QStringLiteral("Bab 1 Pembuka"),
         0,
         0,
         {{QStringLiteral("1.1 Latar"), 0, 140, {}}, {QStringLiteral("1.2 Tujuan"), 1, 0, {}}}},
        {QStringLiteral("Bab 2 Isi"), 2, 200, {{QStringLiteral("2.1 Rincian"), 2, 300, {}}}},
    };
    const QList<sim::PdfLinkItem> links = {
        {0, sampleLineArea(1), 2, 200, {}},
        {0, sampleLineArea(3), -1, 0, kSampleOutsideUrl},
    };
    return sim::addPdfNavigation(makeSamplePdf(6, 5), outline, links);
}

// An outline as one line per entry, "title pPAGE yTOP" (TOP in points on a page `height` high), children indented:
// what makeNavigablePdf()'s outline must come out as.
inline QStringList outlineShape(const PdfOutline& outline, qreal height)
{
    QStringList shape;
    for (const PdfOutlineEntry& entry : outline.entries)
        shape << QStringLiteral("%1%2 p%3 y%4")
                     .arg(entry.parent < 0 ? QString() : QStringLiteral("  "), entry.title)
                     .arg(entry.page)
                     .arg(qRound(std::max(entry.top, qreal(0)) * height));
    return shape;
}
inline const QStringList kNavigableOutline{"Bab 1 Pembuka p0 y0", "  1.1 Latar p0 y140", "  1.2 Tujuan p1 y0",
                                           "Bab 2 Isi p2 y200", "  2.1 Rincian p2 y300"};

} // namespace lorevane::test
