#pragma once

#include "app/app_export.h"
#include "app/reader/reader_engine.h"

namespace lorevane {

// Qt PDF (pdfium) through its public API only. On Qt 6.4 that API has no links (the link model is not public
// before 6.6), gives text boxes only by a request per range of characters (each one parses the page again), and
// its outline model keeps memory it took from the document after the document is closed.
class LOREVANE_APP_EXPORT QtPdfEngine : public ReaderEngine {
public:
    QString name() const override;
    bool readsLinks() const override { return false; }
    std::unique_ptr<ReaderDocument> open(QIODevice* device) override;
};

} // namespace lorevane
