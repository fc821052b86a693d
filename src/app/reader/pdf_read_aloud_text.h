// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "app/reader/read_aloud_text.h"
#include "reader_engine/reader_engine.h"

#include <QObject>
#include <QPointer>

namespace lorevane {

class OpenBook;

// The words read aloud as a page's text layer gives them: words the engine split without a space between them
// ("kata" ",") are said and highlighted as one.
LOREVANE_APP_EXPORT QList<ReadAloudWord> readAloudWords(const PageText& text);

// An open book as read aloud reads it. Each page's text is read by an engine task on the book's worker, so the UI
// thread never waits behind a render; a page asked for while the book changes document or goes away comes back
// empty.
class LOREVANE_APP_EXPORT PdfReadAloudText : public QObject, public ReadAloudText {
    Q_OBJECT
public:
    explicit PdfReadAloudText(OpenBook* book, QObject* parent = nullptr);
    ~PdfReadAloudText() override;

    int pageCount() const override;
    QCoro::Task<QList<ReadAloudWord>> pageWords(int page) override;

private:
    QPointer<OpenBook> m_book;
};

} // namespace lorevane
