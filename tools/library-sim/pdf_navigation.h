// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Adds an outline and link annotations to a PDF made by QPdfWriter, which writes neither: an incremental update
// appended to the file (new objects, a catalog that names the outline, the pages' annotation arrays replaced).
// Shared by the unit tests' sample books and the library simulator's books. Only QPdfWriter's plain layout is
// understood (one flat page tree, a classic cross-reference table, each page's /Annots an array object).
#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

namespace sim {

struct PdfOutlineItem {
    QString title;
    int page = 0;
    qreal top = 0; // points from the page's top edge
    QList<PdfOutlineItem> children;
};

struct PdfLinkItem {
    int page = 0;
    QRectF area;         // points from the page's top left
    int targetPage = -1; // a link inside the book, or
    qreal targetTop = 0;
    QByteArray uri; // one to the outside
};

// The PDF with the outline and the links added; throws std::runtime_error when it is not laid out as
// QPdfWriter lays it out.
QByteArray addPdfNavigation(QByteArray pdf, const QList<PdfOutlineItem>& outline,
                            const QList<PdfLinkItem>& links = {});

} // namespace sim
