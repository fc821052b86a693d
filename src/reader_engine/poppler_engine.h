// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "reader_engine/reader_engine.h"

#include <memory>

namespace lorevane {

// Poppler (poppler-qt6, Splash renderer): pages, text with character boxes, links and the outline, all through
// its public API; a render under way stops when asked to.
class PopplerEngine : public ReaderEngine {
public:
    QString name() const override;
    std::unique_ptr<ReaderDocument> open(QIODevice* device) override;
    // Starts Poppler's global state (kept for the process from then on: otherwise it goes with the last open
    // book and the next opening rebuilds it), its font engine and fontconfig, and faults in the memory a page
    // takes, by drawing a small page of its own.
    void warmUp() override;
};

// Makes the program's engine, the one every viewer opens books with, and has its threads warm it up while the
// program starts, the books' cipher first; returns at once. Call once, after the application object
// exists.
std::shared_ptr<ReaderEngine> startReaderEngine();

} // namespace lorevane
