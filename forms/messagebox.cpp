/*
 * Shows modal message and question boxes with QMessageBox, or hands each one to the hook set for
 * its kind, in which case nothing is shown. The two hooks are function-local statics shared by
 * every caller. They stay empty until set, and setting an empty function brings the boxes back.
 * AskQuestion gives the standard answers keyed texts, lets the question rename its buttons, sets
 * the default and escape buttons, and turns any result outside the question's buttons into the
 * escape answer.
 */
#include "messagebox.h"

#include <QAbstractButton>

#include <QCoreApplication>
#include <QMessageBox>

#include <utility>

namespace corvina {

namespace {
// Created on first use, so a hook can be set before any box is shown, whatever the order of static
// start-up.
MessageHook& Hook() {
    static MessageHook hook;
    return hook;
}
QuestionHook& AskHook() {
    static QuestionHook hook;
    return hook;
}
} // namespace

QString AppName() {
    return QCoreApplication::applicationName();
}

void MessageBoxOk(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon) {
    // An empty std::function tests false, so an unset or cleared hook lets the box be shown.
    if (Hook()) {
        Hook()(MessageRecord{caption, text, icon});
        return;
    }
    // MessageIcon::Error shows as Qt's Critical icon, and None keeps NoIcon.
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::None:
        break;
    case MessageIcon::Information:
        qicon = QMessageBox::Information;
        break;
    case MessageIcon::Warning:
        qicon = QMessageBox::Warning;
        break;
    case MessageIcon::Error:
        qicon = QMessageBox::Critical;
        break;
    }
    QMessageBox box(qicon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void SetMessageHook(MessageHook hook) {
    Hook() = std::move(hook);
}

QMessageBox::StandardButton AskQuestion(QWidget* parent, const QuestionRecord& question) {
    if (AskHook())
        return AskHook()(question);
    QMessageBox box(question.icon, question.caption, question.text, question.buttons, parent);
    // Every answer has its key (Alt+S, Alt+D, ...), whatever the platform's
    // own button texts are; a question may name its buttons itself.
    static const std::pair<QMessageBox::StandardButton, const char*> kKeyed[] = {
        {QMessageBox::Save, "&Save"},     {QMessageBox::Discard, "&Discard"},
        {QMessageBox::Yes, "&Yes"},       {QMessageBox::No, "&No"},
        {QMessageBox::Cancel, "&Cancel"},
    };
    // The keyed texts are set first so that the question's own texts, set next, replace them for
    // the buttons it names. A button the box does not have is skipped.
    for (const auto& [which, text] : kKeyed)
        if (QAbstractButton* button = box.button(which))
            button->setText(QString::fromLatin1(text));
    for (const auto& [button, text] : question.buttonTexts)
        if (QAbstractButton* b = box.button(button))
            b->setText(text);
    // With NoButton, the box keeps the default that QMessageBox picks itself.
    if (question.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(question.defaultButton);
    // For example, Yes|No escapes to No, and Save|Discard|Cancel escapes to Cancel.
    const QMessageBox::StandardButton escape =
        question.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
    box.setEscapeButton(escape);
    const int answer = box.exec();
    // A box closed without one of its buttons answers with the escape button.
    return question.buttons.testFlag(QMessageBox::StandardButton(answer))
               ? QMessageBox::StandardButton(answer)
               : escape;
}

void SetQuestionHook(QuestionHook hook) {
    AskHook() = std::move(hook);
}

} // namespace corvina
