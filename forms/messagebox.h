// Message boxes of the program, with one hook so that tests can answer them.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace corvina {

// The application's name (QCoreApplication::applicationName(), set at start-up):
// the caption of the forms' validation messages and the name under which the
// per-user settings are kept.
QString AppName();

enum class MessageIcon { None, Information, Warning, Error };

struct MessageRecord {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
};

// Shows a modal message box with an OK button, owned by parent (may be null).
// Must be called on the user-interface thread.
void MessageBoxOk(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon);

// While a hook is set, message boxes are handed to it instead of being shown.
using MessageHook = std::function<void(const MessageRecord&)>;
void SetMessageHook(MessageHook hook);

// A question with standard buttons: Yes and No, or Save, Discard and Cancel.
struct QuestionRecord {
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Other icons than the question mark, and buttons that say what they do
    // ("Send Again") instead of their standard text.
    QMessageBox::Icon icon = QMessageBox::Question;
    QList<QPair<QMessageBox::StandardButton, QString>> buttonTexts;
};

// Shows a modal question box owned by parent (may be null) and returns the
// button pressed. Closing the box otherwise (Escape, the window's close
// button) answers Cancel when the box has it, else No: the answer that
// changes nothing. Must be called on the user-interface thread.
QMessageBox::StandardButton AskQuestion(QWidget* parent, const QuestionRecord& question);

// While a hook is set, questions are handed to it and it gives the answer.
using QuestionHook = std::function<QMessageBox::StandardButton(const QuestionRecord&)>;
void SetQuestionHook(QuestionHook hook);

} // namespace corvina
