// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>
#include <QPointer>

namespace lorevane {

class BookRuns;

// A quiet line that says which book a run is fetching ("Mengunduh N dari M buku"); hidden when no run fetches.
class DownloadIndicator : public QLabel {
    Q_OBJECT
public:
    // runs may be absent (a screen made without the application's runs): the indicator then stays hidden.
    explicit DownloadIndicator(BookRuns* runs, QWidget* parent = nullptr);

private:
    void show(int current, int total);

    QPointer<BookRuns> m_runs;
};

} // namespace lorevane
