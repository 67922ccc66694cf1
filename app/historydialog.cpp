/*
 * Shows a station history in three tables. Choosing a logger fills its versions; choosing two
 * versions fills the field differences and the clock drift between them. One chosen version can be
 * compared with the forms or handed out through openVersion or sendVersion. The data comes from a
 * CStationHistory opened on the root path, and the first cell of each row carries the serial
 * number or commit id under Qt::UserRole, which the selection helpers read back. Synchronise runs
 * on a detached thread with its own history object and reports back through the application's
 * event loop.
 */
#include "historydialog.h"

#include "configcompare.h"
#include "configscript.h"
#include "historydiff.h"
#include "historysync.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <thread>

namespace corvina {

namespace {

// Common setup of the three tables: read-only, whole-row selection, no row numbers, last column
// stretched, no rows to begin with.
QTableWidget* MakeTable(const QStringList& headers, QWidget* parent) {
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Only the first cell carries the key, so every lookup reads column 0; an empty key stores
// nothing.
void SetRow(QTableWidget* t, int row, const QStringList& cells, const QString& key = {}) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c == 0 && !key.isEmpty())
            item->setData(Qt::UserRole, key);
        t->setItem(row, c, item);
    }
}

QString TimeText(const QDateTime& when) {
    // An invalid time gives an empty cell rather than placeholder text.
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// The offset a read measured, or the clock as an older read recorded it.
QString ClockText(const VersionClock& clock) {
    // A measured offset wins over the recorded trailer; with neither, the cell stays empty.
    if (clock.offset)
        return ClockOffsetText(*clock.offset);
    return clock.trailer.isEmpty() ? QString() : QStringLiteral("read %1").arg(clock.trailer);
}

} // namespace

CHistoryDialog::CHistoryDialog(const QString& root, const LoggerConfig& forms, QWidget* parent)
    : QDialog(parent), m_history(std::make_unique<CStationHistory>(root)), m_forms(forms) {
    setWindowTitle(QStringLiteral("Station History"));
    m_loggers = MakeTable({"Serial number", "Name", "Last change", "By"}, this);
    m_loggers->setSelectionMode(QAbstractItemView::SingleSelection);
    m_versions = MakeTable({"Version", "Time", "Author", "What happened", "Logger's clock"}, this);
    m_versions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_differences = MakeTable({"Where", "Field", "First", "Second"}, this);
    m_state = new QLabel(this);
    m_state->setWordWrap(true);

    auto* lists = new QSplitter(Qt::Horizontal, this);
    lists->addWidget(m_loggers);
    lists->addWidget(m_versions);
    // The versions have the more columns.
    lists->setStretchFactor(0, 2);
    lists->setStretchFactor(1, 3);
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole buttons neither accept nor reject by themselves; each click goes only to the
    // lambda given.
    const auto add = [&](const QString& text, auto slot) {
        QPushButton* b = buttons->addButton(text, QDialogButtonBox::ActionRole);
        connect(b, &QPushButton::clicked, this, slot);
    };
    add(QStringLiteral("Compare with the Forms"), [this] { CompareWithForms(); });
    // The dialog closes only after a file was found; otherwise ChosenFile has already written the
    // reason in the state line.
    add(QStringLiteral("Open This Version"), [this] {
        QString label;
        if (const auto file = ChosenFile(&label)) {
            Q_EMIT openVersion(*file, label);
            accept();
        }
    });
    add(QStringLiteral("Send This Version"), [this] {
        QString label;
        if (const auto file = ChosenFile(&label)) {
            Q_EMIT sendVersion(*file, label);
            accept();
        }
    });
    add(QStringLiteral("Synchronise"), [this] { Synchronise(); });
    // Close carries the reject role, so rejected closes the dialog.
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lists, 3);
    layout->addWidget(m_differences, 2);
    layout->addWidget(m_state);
    layout->addWidget(buttons);
    resize(1000, 600);

    // Selections drive the cascade: a new logger refills the versions and clears the differences,
    // and a new version selection refills the differences.
    connect(m_loggers, &QTableWidget::itemSelectionChanged, this, [this] { ShowVersions(); });
    connect(m_versions, &QTableWidget::itemSelectionChanged, this, [this] { ShowDifferences(); });
    // Filled once here; Synchronise reloads again when its result arrives.
    Reload();
}

CHistoryDialog::~CHistoryDialog() = default;

// Buttons are found by their visible text, so the label passed here must match the one given to
// add.
QPushButton* CHistoryDialog::Button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Every table is emptied first, so a failed reload leaves no stale rows.
void CHistoryDialog::Reload() {
    m_loggers->setRowCount(0);
    m_versions->setRowCount(0);
    m_differences->setRowCount(0);
    QString error;
    // A missing root is not an error: the state line says the first task will create it.
    if (!QDir(m_history->Root()).exists()) {
        m_state->setText(QStringLiteral("Nothing is recorded yet: the station history %1 is made "
                                        "by the first retrieve, send or reset.")
                             .arg(QDir::toNativeSeparators(m_history->Root())));
        return;
    }
    // Loggers is asked only if Open succeeded; both write the same error string.
    const auto loggers = m_history->Open(&error) ? m_history->Loggers(&error) : std::nullopt;
    if (!loggers) {
        m_state->setText(error);
        return;
    }
    m_loggers->setRowCount(int(loggers->size()));
    for (int row = 0; row < int(loggers->size()); ++row) {
        const LoggerHistorySummary& s = (*loggers)[size_t(row)];
        SetRow(m_loggers, row, {s.serialNumber, s.name, TimeText(s.when), s.author},
               s.serialNumber);
    }
    m_loggers->resizeColumnsToContents();
    m_state->setText(QStringLiteral("%1 loggers in %2")
                         .arg(loggers->size())
                         .arg(QDir::toNativeSeparators(m_history->Root())));
}

// Single selection allows at most one row, and its key is read from column 0; the result is empty
// when nothing is chosen.
QString CHistoryDialog::ChosenLogger() const {
    const QList<QTableWidgetItem*> items = m_loggers->selectedItems();
    for (QTableWidgetItem* item : items)
        if (item->column() == 0)
            return item->data(Qt::UserRole).toString();
    return {};
}

// Walked in row order, so ids[0] is the upper of the chosen rows.
QStringList CHistoryDialog::ChosenVersions() const {
    QStringList ids;
    for (int row = 0; row < m_versions->rowCount(); ++row)
        if (m_versions->item(row, 0)->isSelected())
            ids << m_versions->item(row, 0)->data(Qt::UserRole).toString();
    return ids;
}

// m_shown and m_clocks are cleared together with the table, so they match its rows index by index,
// which DriftOfChosenVersions relies on.
void CHistoryDialog::ShowVersions() {
    m_versions->setRowCount(0);
    m_differences->setRowCount(0);
    m_shown.clear();
    m_clocks.clear();
    const QString sn = ChosenLogger();
    if (sn.isEmpty())
        return;
    QString error;
    const auto versions = m_history->Versions(sn, &error);
    if (!versions) {
        m_state->setText(error);
        return;
    }
    m_shown = *versions;
    // One clock entry per version, in row order.
    m_clocks = VersionClocks(*m_history, m_shown);
    m_versions->setRowCount(int(versions->size()));
    for (int row = 0; row < int(versions->size()); ++row) {
        const HistoryVersion& v = (*versions)[size_t(row)];
        SetRow(m_versions, row,
               {v.shortId, TimeText(v.when), v.author, v.subject, ClockText(m_clocks[size_t(row)])},
               v.commitId);
    }
    m_versions->resizeColumnsToContents();
    QString state = QStringLiteral("Logger %1: %2 versions").arg(sn).arg(versions->size());
    // The drift is added only when LatestVersionDrift finds a pair; its from and to indices point
    // into m_shown.
    if (const auto drift = LatestVersionDrift(m_shown, m_clocks))
        state += QStringLiteral("; its clock %1 (from the reading of %2 to that of %3)")
                     .arg(ClockDriftText(drift->drift), TimeText(m_shown[drift->from].when),
                          TimeText(m_shown[drift->to].when));
    m_state->setText(state);
}

static void FillDifferences(QTableWidget* table, const std::vector<FieldDifference>& list) {
    table->setRowCount(int(list.size()));
    for (int row = 0; row < int(list.size()); ++row) {
        const FieldDifference& d = list[size_t(row)];
        SetRow(table, row, {d.where, d.field, d.first, d.second});
    }
}

// Two chosen versions: how the older differs from the newer.
void CHistoryDialog::ShowDifferences() {
    // Anything other than exactly two chosen versions leaves the table empty.
    m_differences->setRowCount(0);
    const QStringList ids = ChosenVersions();
    if (ids.size() != 2)
        return;
    const QString sn = ChosenLogger();
    QString error;
    // The lower row, ids[1], is read as the older version and the upper one as the newer. The
    // newer is fetched only if the older succeeded, so error holds the first failure.
    const auto older = m_history->FileAt(sn, ids[1], &error);
    const auto newer = older ? m_history->FileAt(sn, ids[0], &error) : std::nullopt;
    if (!newer) {
        m_state->setText(error);
        return;
    }
    m_differences->setHorizontalHeaderLabels(
        {"Where", "Field", "In " + ids[1].left(8), "In " + ids[0].left(8)});
    const auto list = HistoryDifferences(*older, *newer);
    FillDifferences(m_differences, list);
    m_state->setText((list.empty() ? QStringLiteral("The two versions send the same lines.")
                                   : QStringLiteral("%1 fields differ.").arg(list.size())) +
                     DriftOfChosenVersions());
}

// " The logger's clock gains 1.73 s/day, ±0.02 s/day between these
// versions." or why there is no drift; empty when neither measured the clock.
QString CHistoryDialog::DriftOfChosenVersions() const {
    // Rows are collected in ascending order, so rows[0] < rows[1], and bounding rows[1] bounds
    // both.
    std::vector<size_t> rows;
    for (int row = 0; row < m_versions->rowCount(); ++row)
        if (m_versions->item(row, 0)->isSelected())
            rows.push_back(size_t(row));
    // Empty unless exactly two rows are chosen and at least one of them measured the clock. With
    // one measurement, DriftBetweenVersions still runs and its reason is shown.
    if (rows.size() != 2 || rows[1] >= m_clocks.size() ||
        (!m_clocks[rows[0]].offset && !m_clocks[rows[1]].offset))
        return {};
    QString why;
    const auto drift = DriftBetweenVersions(m_shown, m_clocks, rows[0], rows[1], &why);
    if (!drift)
        return QLatin1Char(' ') + why;
    return QStringLiteral(" The logger's clock %1 between these versions.")
        .arg(ClockDriftText(*drift));
}

void CHistoryDialog::CompareWithForms() {
    QString label;
    const auto file = ChosenFile(&label);
    if (!file)
        return;
    // The forms are encoded into script bytes, so they can be diffed against the stored file in
    // the same way as two versions.
    const EncodedScript forms = EncodeConfigScript(m_forms);
    if (!forms.ok()) {
        m_state->setText(forms.error);
        return;
    }
    m_differences->setHorizontalHeaderLabels({"Where", "Field", "In the version", "In the forms"});
    const auto list = HistoryDifferences(*file, forms.bytes);
    FillDifferences(m_differences, list);
    m_state->setText(list.empty()
                         ? QStringLiteral("The forms hold this version.")
                         : QStringLiteral("%1 fields differ from the forms.").arg(list.size()));
}

std::optional<QByteArray> CHistoryDialog::ChosenFile(QString* label) const {
    const QString sn = ChosenLogger();
    const QStringList ids = ChosenVersions();
    // Needs exactly one version of a chosen logger; otherwise the reason goes to the state line.
    if (sn.isEmpty() || ids.size() != 1) {
        m_state->setText(QStringLiteral("Choose one version of a logger."));
        return std::nullopt;
    }
    QString error;
    auto file = m_history->FileAt(sn, ids[0], &error);
    if (!file) {
        m_state->setText(error);
        return std::nullopt;
    }
    // The label combines the serial number and the chosen row's time column.
    for (int row = 0; row < m_versions->rowCount(); ++row)
        if (m_versions->item(row, 0)->isSelected())
            *label = QStringLiteral("%1 of %2").arg(sn, m_versions->item(row, 1)->text());
    return file;
}

// The sync talks to the network on a thread of its own, with a history
// object of its own; the result comes back by value.
void CHistoryDialog::Synchronise() {
    QPushButton* button = Button(QStringLiteral("Synchronise"));
    // Disabled until the result arrives, so this dialog runs one sync at a time.
    button->setEnabled(false);
    m_state->setText(QStringLiteral("Synchronising..."));
    const QString root = m_history->Root();
    // The QPointer lets the callback see whether the dialog was deleted in the meantime.
    QPointer<CHistoryDialog> self(this);
    std::thread([root, self] {
        SyncResult result;
        {
            // Closed before the result is handed over: nothing of the
            // repository is left open once the dialog hears of the end.
            CStationHistory history(root);
            result = SyncHistory(history, {}, history.DefaultAuthor());
        }
        // Posted to qApp rather than the dialog, so the call still runs if the dialog has gone,
        // and then does nothing.
        QMetaObject::invokeMethod(qApp, [self, result] {
            if (!self)
                return;
            self->Reload();
            self->m_state->setText(result.message);
            self->Button(QStringLiteral("Synchronise"))->setEnabled(true);
            // Emitted after the reload, so listeners see the refreshed tables.
            Q_EMIT self->synchronised(result.ok);
        });
    }).detach();
}

} // namespace corvina
