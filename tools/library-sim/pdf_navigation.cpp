// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pdf_navigation.h"

#include <QRegularExpression>

#include <functional>
#include <stdexcept>

namespace sim {

// Adds an outline and links to a PDF from QPdfWriter by appending an incremental update, with the
// existing bytes left in place. It finds the trailer, catalog and pages by pattern, collects new
// and replacement objects in one list, and finally writes them with a cross-reference section that
// leads back to the previous one. Object numbers are reserved before bodies are written, so
// objects can refer to later ones. Pages are given as zero-based positions in the page list and
// must exist; vertical positions count down from the top of the page.
QByteArray addPdfNavigation(QByteArray pdf, const QList<PdfOutlineItem>& outline,
                            const QList<PdfLinkItem>& links)
{
    // Returns the first captured number at or after from, and throws when nothing matches, so a
    // missing entry stops the work before anything is appended. Latin-1 maps each byte to one
    // character, which keeps byte offsets valid in the text.
    const auto number = [&](const QString& pattern, int from = 0) {
        const QRegularExpressionMatch m =
            QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
                .match(QString::fromLatin1(pdf), from);
        if (!m.hasMatch())
            throw std::runtime_error("not a PDF from QPdfWriter: no " + pattern.toStdString());
        return m.captured(1).toInt();
    };
    const int lastXref = int(pdf.lastIndexOf("startxref"));
    const int prevXref = number(QStringLiteral("startxref\\s+(\\d+)"), lastXref);
    // Not const: /Size is one above the highest object number, so it is the first free one, and
    // reserve() counts it up from there.
    int size = number(QStringLiteral("/Size (\\d+)"), int(pdf.lastIndexOf("trailer")));
    const int root = number(QStringLiteral("/Root (\\d+) 0 R"), int(pdf.lastIndexOf("trailer")));
    const int info = number(QStringLiteral("/Info (\\d+) 0 R"), int(pdf.lastIndexOf("trailer")));
    const QString text = QString::fromLatin1(pdf);
    const auto objectText = [&](int object) {
        // The line start in the pattern keeps a search for object 2 from matching inside "12 0
        // obj".
        const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("(^|\\n)%1 0 obj").arg(object)));
        if (at < 0)
            throw std::runtime_error("object missing from the PDF");
        return text.mid(at, text.indexOf(QStringLiteral("endobj"), at) - at);
    };
    const QString catalog = objectText(root);
    // The search begins at the catalog's own text, so a similar entry in an earlier object is not
    // picked up.
    const int pagesObject = number(QStringLiteral("/Pages (\\d+) 0 R"), int(text.indexOf(catalog)));
    const QString kids = QRegularExpression(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"))
                             .match(objectText(pagesObject))
                             .captured(1);
    QList<int> pages;
    QList<int> annotArrays;
    QList<qreal> heights;
    auto kid = QRegularExpression(QStringLiteral("(\\d+) 0 R")).globalMatch(kids);
    // Every entry of /Kids is taken as a page, in order, which makes its position the page index
    // that outline items and links use. The three lists grow together and share that index.
    while (kid.hasNext()) {
        const int page = kid.next().captured(1).toInt();
        const QString object = objectText(page);
        pages << page;
        annotArrays
            << QRegularExpression(QStringLiteral("/Annots (\\d+) 0 R")).match(object).captured(1).toInt();
        // The fourth number of the box is its upper edge, which equals the page height when the
        // box starts at 0.
        heights << QRegularExpression(QStringLiteral("/MediaBox \\[\\S+ \\S+ \\S+ (\\S+)\\]"))
                       .match(object)
                       .captured(1)
                       .toDouble();
    }

    QList<std::pair<int, QByteArray>> objects; // written in this order
    const auto reserve = [&] { return size++; };
    // PDF measures upwards from the bottom of the page, so the top is subtracted: at a height of
    // 842, a top of 100 becomes 742. The null keeps the reader's current zoom.
    const auto dest = [&](int page, qreal top) {
        return QByteArray("[%1 0 R /XYZ 0 %2 null]")
            .replace("%1", QByteArray::number(pages.at(page)))
            .replace("%2", QByteArray::number(heights.at(page) - top));
    };
    const auto utf16 = [](const QString& s) {
        // FEFF is the byte order mark that makes a PDF text string UTF-16. Each code unit takes
        // four hex digits, so "A" becomes <FEFF0041>.
        QByteArray hex = "<FEFF";
        for (QChar c : s)
            hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        return hex + ">";
    };

    // The outline: every item knows its parent, neighbours and children by object number.
    const int outlines = reserve();
    // A std::function, because the lambda has to call itself for the children. It returns the
    // first and last object numbers of the level, which the parent needs for its own entry.
    std::function<std::pair<int, int>(const QList<PdfOutlineItem>&, int)> writeLevel =
        [&](const QList<PdfOutlineItem>& items, int parent) -> std::pair<int, int> {
        // The whole level gets its numbers before any body is written, since /Next points ahead.
        // If the outline root is 20, three top items get 21 to 23 and the first item's children
        // start at 24.
        QList<int> numbers;
        for (qsizetype i = 0; i < items.size(); ++i)
            numbers << reserve();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const PdfOutlineItem& item = items[i];
            QByteArray body = "<< /Title " + utf16(item.title) + " /Parent " + QByteArray::number(parent) +
                              " 0 R /Dest " + dest(item.page, item.top);
            if (i > 0)
                body += " /Prev " + QByteArray::number(numbers[i - 1]) + " 0 R";
            if (i + 1 < items.size())
                body += " /Next " + QByteArray::number(numbers[i + 1]) + " 0 R";
            if (!item.children.isEmpty()) {
                const auto [first, last] = writeLevel(item.children, numbers[i]);
                body += " /First " + QByteArray::number(first) + " 0 R /Last " + QByteArray::number(last) +
                        " 0 R /Count " + QByteArray::number(item.children.size());
            }
            objects.append({numbers[i], body + " >>"});
        }
        // For an empty level value() yields 0 instead of failing; the callers write no /First or
        // /Last in that case.
        return {numbers.value(0), numbers.value(numbers.size() - 1)};
    };
    const auto [first, last] = writeLevel(outline, outlines);
    objects.append({outlines, outline.isEmpty()
                                  ? QByteArray("<< /Type /Outlines /Count 0 >>")
                                  : "<< /Type /Outlines /First " + QByteArray::number(first) + " 0 R /Last " +
                                        QByteArray::number(last) + " 0 R /Count " +
                                        QByteArray::number(outline.size()) + " >>"});
    // Reusing the catalog's number makes this version replace the old one, as the newest
    // cross-reference section wins. The new body must therefore name /Pages again.
    objects.append({root, "<< /Type /Catalog /Pages " + QByteArray::number(pagesObject) + " 0 R /Outlines " +
                              QByteArray::number(outlines) + " 0 R /PageMode /UseOutlines >>"});

    // Link annotations, and each linked page's annotation array in their place.
    QList<QByteArray> annots(pages.size());
    for (const PdfLinkItem& link : links) {
        const int object = reserve();
        const qreal h = heights.at(link.page);
        // The rectangle is flipped like the destinations, so the area's bottom edge comes first:
        // at a height of 842, an area from 100 to 120 becomes 722 to 742.
        QByteArray body =
            "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [" + QByteArray::number(link.area.left()) +
            ' ' + QByteArray::number(h - link.area.bottom()) + ' ' + QByteArray::number(link.area.right()) +
            ' ' + QByteArray::number(h - link.area.top()) + "]";
        // An empty uri marks a link within the book; the target page and top are read only then.
        if (link.uri.isEmpty())
            body += " /Dest " + dest(link.targetPage, link.targetTop);
        else
            body += " /A << /S /URI /URI (" + link.uri + ") >>";
        objects.append({object, body + " >>"});
        annots[link.page] += QByteArray::number(object) + " 0 R ";
    }
    for (qsizetype page = 0; page < pages.size(); ++page)
        if (!annots[page].isEmpty())
            objects.append({annotArrays[page], "[" + annots[page] + "]"});

    if (!pdf.endsWith('\n'))
        pdf += '\n';
    QByteArray xref = "xref\n";
    // Each object gets a section of its own with one entry, so the numbers need not be in order.
    // The offset is taken before the object is appended and thus points at its first byte.
    for (const auto& [object, body] : objects) {
        xref += QByteArray::number(object) + " 1\n" + QByteArray::number(pdf.size()).rightJustified(10, '0') +
                " 00000 n \n";
        pdf += QByteArray::number(object) + " 0 obj\n" + body + "\nendobj\n";
    }
    // Taken after the last object and before the section is appended, because startxref must give
    // the exact position of "xref".
    const qsizetype xrefAt = pdf.size();
    pdf += xref + "trailer\n<< /Size " + QByteArray::number(size) + " /Root " + QByteArray::number(root) +
           " 0 R /Info " + QByteArray::number(info) + " 0 R /Prev " + QByteArray::number(prevXref) +
           " >>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

} // namespace sim
