/*
 * Shows a ConfigComparison as a dialog: a summary line, a four-column table with one row per
 * differing field, a label naming the fields the logger did not report, and a check box that
 * refills the table with or without masked secrets. The buttons take the logger's configuration
 * (accept) or close (reject). The differences are copied into the dialog, so the table can be
 * rebuilt on every toggle.
 */
#include "comparedialog.h"

#include "shellresources.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvina {

CCompareDialog::CCompareDialog(const ConfigComparison& comparison, QWidget* parent)
    : QDialog(parent) {
    const ShellResources& res = LoadShellResources();
    setWindowTitle(res.Message(QStringLiteral("compareTitle")));
    setObjectName(QStringLiteral("CompareDialog"));
    auto* layout = new QVBoxLayout(this);

    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    // The "compareDifferent" message takes the number of differences as its argument; three
    // differing fields put 3 there.
    m_summary->setText(comparison.Same() ? res.Message(QStringLiteral("compareSame"))
                                         : res.Message(QStringLiteral("compareDifferent"))
                                               .arg(qsizetype(comparison.differences.size())));
    layout->addWidget(m_summary);

    // The row count is fixed here from the differences, because FillTable only sets items and
    // relies on the rows already existing.
    m_table = new QTableWidget(int(comparison.differences.size()), 4, this);
    // The column names come from one resource string, split at '|'.
    m_table->setHorizontalHeaderLabels(
        res.Message(QStringLiteral("compareColumns")).split(QLatin1Char('|')));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_differences = comparison.differences;
    FillTable(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);

    if (!comparison.notReported.empty()) {
        QStringList names;
        for (const FieldName& f : comparison.notReported)
            names << FieldLabel(f);
        auto* notReported = new QLabel(
            res.Message(QStringLiteral("compareNotReported")).arg(names.join(", ")), this);
        notReported->setObjectName(QStringLiteral("NotReported"));
        notReported->setWordWrap(true);
        layout->addWidget(notReported);
    }

    m_showSecrets = new QCheckBox(QStringLiteral("Show secrets"), this);
    m_showSecrets->setObjectName(QStringLiteral("ShowSecrets"));
    connect(m_showSecrets, &QCheckBox::toggled, this, &CCompareDialog::FillTable);
    layout->addWidget(m_showSecrets);

    auto* buttons = new QDialogButtonBox(this);
    m_take = buttons->addButton(res.Message(QStringLiteral("compareTake")),
                                QDialogButtonBox::AcceptRole);
    m_close = buttons->addButton(QDialogButtonBox::Close);
    // Close, not Take, is the default, so Enter alone never replaces the configuration the forms
    // hold.
    m_close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 420);
}

void CCompareDialog::FillTable(bool showSecrets) {
    int row = 0;
    for (const FieldDifference& shown : m_differences) {
        // Each refill starts from the unmasked originals and masks a copy per row when the box is
        // cleared, so checking the box always shows the real values.
        const FieldDifference d = showSecrets ? shown : MaskedDifference(shown);
        const QString cells[] = {d.where, d.field, d.first, d.second};
        for (int column = 0; column < 4; ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
        ++row;
    }
}

} // namespace corvina
