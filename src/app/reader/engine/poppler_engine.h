#pragma once

#include "app/app_export.h"
#include "app/reader/reader_engine.h"

namespace lorevane {

// Poppler (poppler-qt6, Splash renderer): pages, text with character boxes, links and the outline, all through
// its public API; a render under way stops when asked to.
class LOREVANE_APP_EXPORT PopplerEngine : public ReaderEngine {
public:
    QString name() const override;
    std::unique_ptr<ReaderDocument> open(QIODevice* device) override;
};

} // namespace lorevane
