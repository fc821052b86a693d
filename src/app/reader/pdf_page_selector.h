// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QWidget>

class QLineEdit;
class QShortcut;
class QToolButton;

namespace lorevane {

// Where the reader is, for a title bar: "Halaman N dari M" as a button that (like Ctrl+G anywhere in `scope`)
// opens a field taking a page number. Enter there chooses the page typed; Enter and Escape close the field.
class LOREVANE_APP_EXPORT PdfPageSelector : public QWidget {
    Q_OBJECT
public:
    explicit PdfPageSelector(QWidget* scope, QWidget* parent = nullptr);

    // The page being read (from 0) of how many; no page (-1) or no pages hide the indicator.
    void setPosition(int page, int pageCount);
    // "Halaman N dari M", empty while there is no page.
    QString text() const;
    QToolButton* indicator() const { return m_indicator; }
    QLineEdit* field() const { return m_field; }
    // Opens the field, empty, for a page of the book (not while the book has no pages).
    void openField();

Q_SIGNALS:
    // A page (from 0) was typed and Enter pressed; the field closes right after.
    void pageChosen(int page);
    // The field closed, by Enter or Escape: the keyboard goes back to the pages.
    void fieldClosed();

private:
    void chooseTypedPage();
    void closeField();
    void updateVisibility();

    int m_pageCount = 0;
    QLineEdit* m_field;
    QToolButton* m_indicator;
};

} // namespace lorevane
