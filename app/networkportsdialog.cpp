/*
 * Builds a dialog that lists the network port entries in a two-column table and edits them through
 * a COM spin box and a URL line. Reload fills the table from ListNetworkPortEntries and keeps each
 * row's port number as data on the row's first item. Selecting a row copies it into the editors
 * through TakeSelected. SaveEntry and RemoveSelected write through the port-entry functions and
 * show any refusal in the problem label. On success they clear that label, reload the table and
 * emit portsChanged.
 */
#include "networkportsdialog.h"

#include "networkportentries.h"
#include "portmap.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvina {

CNetworkPortsDialog::CNetworkPortsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Network Ports"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("A COM port may be a serial device server on the network: "
                       "rfc2217://HOST:PORT sets the logger's bit rate through the server, "
                       "tcp://HOST:PORT passes raw bytes at the server's own rate."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Rows cannot be edited in place, so every change goes through the editors below. Single row
    // selection means TakeSelected and RemoveSelected only ever read one row.
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Port"), QStringLiteral("URL")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table);

    auto* editRow = new QHBoxLayout;
    m_port = new QSpinBox(this);
    // The spin box keeps ports within COM1 to COM255, so SaveEntry never passes a number outside
    // that range; it starts at COM120.
    m_port->setRange(1, 255);
    m_port->setPrefix(QStringLiteral("COM"));
    m_port->setValue(120);
    m_url = new QLineEdit(this);
    m_url->setPlaceholderText(QStringLiteral("rfc2217://10.0.0.5:4001"));
    m_save = new QPushButton(QStringLiteral("&Save"), this);
    m_remove = new QPushButton(QStringLiteral("&Remove"), this);
    editRow->addWidget(m_port);
    editRow->addWidget(m_url, 1);
    editRow->addWidget(m_save);
    editRow->addWidget(m_remove);
    layout->addLayout(editRow);

    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    layout->addWidget(m_problem);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { SaveEntry(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    // Selecting a row loads it into the editors, so Save then rewrites that same port's entry with
    // whatever was edited.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] { TakeSelected(); });
    // The table is filled before the dialog is first shown, which also sets whether Remove starts
    // enabled.
    Reload();
    resize(520, 320);
}

void CNetworkPortsDialog::Reload() {
    const QList<NetworkPortEntry> entries = ListNetworkPortEntries();
    // setRowCount drops the rows past the new count, so a removed entry's row disappears; the rows
    // that are kept get new items.
    m_table->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        auto* port = new QTableWidgetItem(QStringLiteral("COM%1").arg(entries[row].Port));
        // The number is stored as data beside the "COM%1" text, so the handlers read it back with
        // toInt instead of parsing the label.
        port->setData(Qt::UserRole, entries[row].Port);
        m_table->setItem(row, 0, port);
        m_table->setItem(row, 1, new QTableWidgetItem(entries[row].Url));
    }
    // Remove is enabled only while at least one entry exists.
    m_remove->setEnabled(!entries.isEmpty());
}

void CNetworkPortsDialog::TakeSelected() {
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    // With nothing selected, the editors keep what they already hold.
    if (selected.isEmpty())
        return;
    // Any selected item gives the row, and both columns are then read from the table at that row.
    const int row = selected.first()->row();
    m_port->setValue(m_table->item(row, 0)->data(Qt::UserRole).toInt());
    m_url->setText(m_table->item(row, 1)->text());
}

bool CNetworkPortsDialog::SaveEntry() {
    QString error;
    // The write function decides whether the URL is acceptable. Its reason goes to the problem
    // label, and the table is left as it was.
    if (!WriteNetworkPortEntry(m_port->value(), m_url->text(), &error)) {
        m_problem->setText(error);
        return false;
    }
    m_problem->clear();
    Reload();
    Q_EMIT portsChanged();
    return true;
}

bool CNetworkPortsDialog::RemoveSelected() {
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    // Without a selection, the port in the spin box is removed instead; for example, COM120 right
    // after the dialog opens with no row chosen.
    const int port = selected.isEmpty()
                         ? m_port->value()
                         : m_table->item(selected.first()->row(), 0)->data(Qt::UserRole).toInt();
    QString error;
    if (!RemoveNetworkPortEntry(port, &error)) {
        m_problem->setText(error);
        return false;
    }
    m_problem->clear();
    Reload();
    Q_EMIT portsChanged();
    return true;
}

} // namespace corvina
