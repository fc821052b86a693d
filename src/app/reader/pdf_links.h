#pragma once

#include "app/app_export.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <utility>

class QPdfDocument;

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

// Reads links through the engine's link model. Qt 6.6 made it public; this build's Qt (6.4) has it only as an
// exported class without an installed header, used here through a declaration checked against it.
class LOREVANE_APP_EXPORT PdfLinkReader {
public:
    // This Qt's engine has a link model this build can use; without one no page has links.
    static bool isAvailable();
    // The links of each page; call it only where the document may use the engine (the reader view's worker).
    static QList<std::pair<int, QList<PdfLink>>> read(QPdfDocument* document, const QList<int>& pages);
};

} // namespace lorevane
