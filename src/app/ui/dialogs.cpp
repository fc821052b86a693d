// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/dialogs.h"

#include "app/pinned_strings.h"
#include "core/services/reader_session.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace lorevane {

namespace {

class ChoiceDialog : public QDialog {
public:
    ChoiceDialog(QWidget* parent, const ChoiceDialogOptions& options)
        : QDialog(parent)
        , m_dismissible(options.dismissible)
    {
        setObjectName(pinned::app::objects::kChoiceDialog);
        setWindowTitle(options.title);
        // Screen readers announce the question with the dialog.
        setAccessibleName(options.title);
        setAccessibleDescription(options.text);
        setWindowModality(Qt::WindowModal);
        setAttribute(Qt::WA_DeleteOnClose);
        setMinimumWidth(320);
        setMaximumWidth(560);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 16);
        layout->setSpacing(16);
        auto* title = new QLabel(options.title, this);
        title->setObjectName(pinned::app::objects::kDialogTitle);
        title->setTextFormat(Qt::PlainText);
        QFont f = title->font();
        f.setPointSizeF(f.pointSizeF() * 1.4);
        title->setFont(f);
        auto* text = new QLabel(options.text, this);
        text->setObjectName(pinned::app::objects::kDialogText);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        layout->addWidget(title);
        layout->addWidget(text);

        // Flat buttons show no focus of their own: the one Enter or Space would press is marked, for readers on
        // the keyboard.
        setStyleSheet(QStringLiteral("QPushButton:focus { background: rgba(103, 58, 183, 0.14); "
                                     "border: 1px solid #673AB7; border-radius: 4px; padding: 4px 12px; }"));
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (int i = 0; i < options.buttons.size(); ++i) {
            auto* b = new QPushButton(options.buttons[i], this);
            b->setFlat(true);
            // Enter presses the button that has the focus, as Space does: the keyboard's whole way through.
            b->setAutoDefault(true);
            connect(b, &QPushButton::clicked, this, [this, i] { done(QDialog::Accepted + 1 + i); });
            row->addWidget(b);
            if (i == options.focusedButton)
                b->setFocus();
        }
        layout->addLayout(row);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && !m_dismissible) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    bool m_dismissible;
};

} // namespace

QCoro::Task<std::optional<int>> showChoiceDialog(QWidget* over, ChoiceDialogOptions options)
{
    auto* dialog = new ChoiceDialog(over ? over->window() : nullptr, options);
    // The answer arrives either by finished() or, when the window goes away first, by destroyed().
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> future = promise->future();
    QObject::connect(dialog, &QDialog::finished, [promise](int result) {
        if (promise->future().isFinished())
            return;
        promise->addResult(result);
        promise->finish();
    });
    QObject::connect(dialog, &QObject::destroyed, [promise] {
        if (promise->future().isFinished())
            return;
        promise->addResult(QDialog::Rejected);
        promise->finish();
    });
    dialog->open();
    const int result = co_await future;
    // Button i finishes with Accepted + 1 + i; Escape or the close control with Rejected (0).
    const int index = result - QDialog::Accepted - 1;
    if (index >= 0 && index < options.buttons.size())
        co_return index;
    co_return std::nullopt;
}

QCoro::Task<bool> showExitConfirmation(QWidget* over)
{
    // Outside a class, so under a context of its own; the texts are marked for lupdate where they are kept.
    namespace texts = pinned::app::texts;
    const auto tr = [](const char* text) {
        return QCoreApplication::translate(texts::kExitConfirmationContext, text);
    };
    ChoiceDialogOptions options;
    options.title = tr(texts::kExitTitle);
    options.text = tr(texts::kExitText);
    options.buttons = {tr(texts::kExitNo), tr(texts::kExitYes)};
    const auto answer = co_await showChoiceDialog(over, std::move(options));
    co_return answer == 1;
}

namespace {
// Long enough for the keyring, the books and a web profile of any size; a wipe cut short is finished at the next
// start.
constexpr std::chrono::milliseconds kExitSignOutDeadline{8000};
} // namespace

QCoro::Task<bool> askToSwitchReader(QWidget* over, QString incomingReader)
{
    namespace texts = pinned::app::texts;
    const auto tr = [](const char* text) {
        return QCoreApplication::translate(texts::kOtherReaderContext, text);
    };
    ChoiceDialogOptions question;
    question.title = tr(texts::kOtherReaderTitle);
    question.text = incomingReader.isEmpty() ? tr(texts::kOtherReaderText)
                                             : tr(texts::kOtherReaderNamedText).arg(incomingReader);
    question.buttons = {tr(texts::kOtherReaderYes), tr(texts::kOtherReaderCancel)};
    // Switching wipes the books: a reader who answers at once keeps them.
    question.focusedButton = 1;
    const std::optional<int> answer = co_await showChoiceDialog(over, std::move(question));
    co_return answer == 0;
}

QCoro::Task<> signOutThenExit(QWidget* window, ReaderSession* session)
{
    if (session && session->sharedComputer()) {
        if (window)
            window->window()->hide();
        co_await session->signOutBeforeExit(kExitSignOutDeadline);
    }
    exitProcessNow();
}

void exitProcessNow()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace lorevane
