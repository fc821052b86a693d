#pragma once

#include "app/app_export.h"
#include "app/reader/reader_engine.h"

#include <QList>

#include <utility>

class QPdfDocument;

namespace lorevane {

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
