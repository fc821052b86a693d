// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;

namespace lorevane {

class PdfSearch;

// The bar that finds a text in the book: the field, what was found ("N hasil"), the previous and next match,
// and close. It drives the search it is given, which shows the matches on the pages. Results follow the typing
// after a short pause; Enter goes to the next match, Shift+Enter to the previous, and Escape closes the bar. A
// screen reader in the field hears the results as the field's description.
class LOREVANE_APP_EXPORT PdfFindBar : public QWidget {
    Q_OBJECT
public:
    explicit PdfFindBar(QWidget* parent = nullptr);

    // The search the bar drives; the bar searches nothing until it has one.
    void setSearch(PdfSearch* search);
    PdfSearch* search() const { return m_search; }
    QLineEdit* field() const { return m_field; }
    QLabel* resultsLabel() const { return m_results; }

    // Shows the bar with the keyboard in its field, searching again for the text left there.
    void open();
    // Ends the search and its highlights and hides the bar.
    void dismiss();
    // The next or previous match; a text typed but not searched yet is searched at once instead.
    void step(bool backwards);

Q_SIGNALS:
    // The bar was closed: the keyboard goes back to the pages.
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateResults();

    PdfSearch* m_search = nullptr;
    QLineEdit* m_field;
    QLabel* m_results;
    QTimer* m_delay;
};

} // namespace lorevane
