// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/download_indicator.h"

#include "app/pinned_strings.h"
#include "core/services/book_runs.h"

namespace lorevane {

// Follows the runs by signal: fetching feeds its two numbers to show(), and runFinished passes
// zeros, which hide the line.
DownloadIndicator::DownloadIndicator(BookRuns* runs, QWidget* parent)
    : QLabel(parent)
    , m_runs(runs)
{
    setObjectName(pinned::app::objects::kDownloadIndicator);
    setTextFormat(Qt::PlainText);
    setAccessibleName(tr(pinned::app::texts::kDownloadsName));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    // The palette's secondary text colour: quiet, yet legible on the title bar (about 8:1).
    QPalette quiet = palette();
    quiet.setColor(QPalette::WindowText, quiet.color(QPalette::PlaceholderText));
    setPalette(quiet);
    setVisible(false);
    if (!runs)
        return;
    connect(runs, &BookRuns::fetching, this, &DownloadIndicator::show);
    connect(runs, &BookRuns::runFinished, this, [this] { show(0, 0); });
    // A run may already be under way when the indicator is made, so the current state is read once
    // instead of waiting for the next signal.
    show(runs->fetchingNow(), runs->fetchingTotal());
}

void DownloadIndicator::show(int current, int total)
{
    if (total <= 0) {
        setVisible(false);
        return;
    }
    // Each arg() fills the lowest-numbered marker left, so current must come before total.
    setText(tr(pinned::app::texts::kDownloading).arg(current).arg(total));
    // The accessible name is fixed; the description carries the changing numbers.
    setAccessibleDescription(text());
    setVisible(true);
}

} // namespace lorevane
