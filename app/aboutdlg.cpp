/*
 * Builds the About box from dialog template 100: caption, font and controls come from the
 * template, any label containing %1 gets the program version, and control 1 becomes the default
 * button that accepts.
 */
#include "aboutdlg.h"

#include "dialogtemplate.h"

#include <QLabel>
#include <QPushButton>

#include <map>

namespace corvina {

namespace {
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDOK = 1;
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    const DialogTemplate& tmpl = LoadDialogTemplate(IDD_ABOUTBOX);
    setWindowTitle(tmpl.caption);
    setFont(DialogFont(tmpl));
    std::map<int, QWidget*> controls;
    CreateTemplateControls(tmpl, this, &controls);
    for (auto* label : findChildren<QLabel*>())
        if (label->text().contains(QLatin1String("%1")))
            label->setText(label->text().arg(QLatin1String(CORVINA_VERSION)));
    // Sized after setFont, so the dialog units follow the template's font and not the parent's.
    setFixedSize(DialogUnits(font()).Size(tmpl.size));
    if (auto* ok = qobject_cast<QPushButton*>(controls[IDOK])) {
        ok->setAutoDefault(true);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
}

} // namespace corvina
