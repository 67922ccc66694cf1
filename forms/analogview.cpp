/*
 * Lays out and drives the analog-input form. Each table row gives the control ids of one channel's
 * boxes, and the constructor turns each row into bindings to the matching AnalogInput of the
 * model, in row order, plus a handler for the sensor choice. FillLists fills each row's sensor
 * combo from the catalogue. A sensor chosen from a list presets the rest of its row. OnUpdate
 * applies the logger's control profile and shows a note in the band of AIN5 to AIN8 when the
 * profile hides them.
 */
#include "analogview.h"

#include "combochoice.h"
#include "controlprofile.h"
#include "sensorcatalogue.h"
#include "sensorcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <array>

namespace corvina {

namespace {

// The controls of one channel row; 0 where the row has no such control.
// AIN1-AIN8 have a fixed range and a hidden vector flag, AIN9-AIN20 selectable
// polarity, range and a ratio flag.
struct AnalogRow {
    int measure;
    int vect;
    int polarity;
    int range;
    int ratio;
    int output;
    int sensor;
    int poly;
};

// Rows with an index below this (AIN1-AIN8) bind Vect; the rest bind Ratio, Polarity and Range.
// OnSelchangeSensor makes the same split with 1-based channels, so channel 8 is still a
// fixed-range row.
constexpr int kFixedRangeRows = 8;

constexpr std::array<AnalogRow, kAnalogInputs> kRows{{
    {1070, 1071, 0, 0, 0, 1072, 1073, 1058},       {1074, 1075, 0, 0, 0, 1076, 1077, 1059},
    {1078, 1079, 0, 0, 0, 1080, 1081, 1060},       {1082, 1083, 0, 0, 0, 1084, 1085, 1061},
    {1086, 1087, 0, 0, 0, 1088, 1089, 1063},       {1090, 1091, 0, 0, 0, 1092, 1093, 1064},
    {1094, 1095, 0, 0, 0, 1096, 1097, 1065},       {1098, 1099, 0, 0, 0, 1100, 1101, 1066},
    {1102, 0, 1104, 1106, 1113, 1120, 1062, 1067}, {1127, 0, 1134, 1141, 1148, 1155, 1069, 1068},
    {1162, 0, 1169, 1175, 1176, 1177, 1111, 1109}, {1178, 0, 1179, 1180, 1181, 1182, 1118, 1110},
    {1183, 0, 1184, 1185, 1186, 1187, 1125, 1112}, {1188, 0, 1189, 1190, 1191, 1192, 1132, 1114},
    {1193, 0, 1194, 1137, 1195, 1196, 1139, 1115}, {1197, 0, 1198, 1144, 1199, 1200, 1146, 1116},
    {1201, 0, 1202, 1151, 1203, 1204, 1153, 1117}, {1205, 0, 1206, 1158, 1207, 1208, 1160, 1119},
    {1209, 0, 1210, 1211, 1212, 1213, 1214, 1121}, {1215, 0, 1216, 1217, 1218, 1219, 1174, 1122},
}};

const QString kAnalog = QStringLiteral("analog");
constexpr int IDC_ABSENT_ROWS_NOTE = 1620; // not in the template

} // namespace

CAnalogView::CAnalogView(CFormHost* host, QWidget* parent) : CConfigFormView(1, host, parent) {
    for (size_t i = 0; i < kRows.size(); ++i) {
        const AnalogRow& r = kRows[i];
        // Captures i by value, so each row's bindings reach their own channel of whatever model
        // the exchange runs on.
        auto in = [i](LoggerConfig& c) -> AnalogInput& { return c.Analog[i]; };
        m_bindings.Check(r.measure, [in](LoggerConfig& c) -> Flag& { return in(c).Measure; });
        if (i < kFixedRangeRows) {
            m_bindings.Check(r.vect, [in](LoggerConfig& c) -> Flag& { return in(c).Vect; });
        } else {
            m_bindings.Check(r.ratio, [in](LoggerConfig& c) -> Flag& { return in(c).Ratio; });
            m_bindings.Text(r.polarity,
                            [in](LoggerConfig& c) -> QString& { return in(c).Polarity; });
            m_bindings.Text(r.range, [in](LoggerConfig& c) -> QString& { return in(c).Range; });
        }
        m_bindings.Text(r.output, [in](LoggerConfig& c) -> QString& { return in(c).Output; });
        m_bindings.Text(r.sensor, [in](LoggerConfig& c) -> QString& { return in(c).Sensor; });
        m_bindings.Text(r.poly, [in](LoggerConfig& c) -> QString& { return in(c).Poly; });

        // The handler and FillSensorCombo number channels from 1, while kRows is indexed from 0.
        const int channel = int(i) + 1;
        // Only a choice from the list presets the row; text typed into the combo is stored as it
        // was typed.
        ConnectListChoice(Item<QComboBox>(r.sensor), this,
                          [this, channel](int) { OnSelchangeSensor(channel); });
    }
    BindLinkPanel();
}

void CAnalogView::OnUpdate() {
    ApplyControlProfile(Host());
    // Where the profile hides AIN5-AIN8, the empty band says why.
    QWidget* ain5 = GetDlgItem(kRows[4].measure);
    if (!ain5)
        return;
    // The note is made once, on the first update that finds AIN5's row; later updates only show or
    // hide it.
    auto* note = Item<QLabel>(IDC_ABSENT_ROWS_NOTE);
    if (!note) {
        note = new QLabel(QStringLiteral("AIN5 to AIN8 are not available on this logger model."));
        AddControl(IDC_ABSENT_ROWS_NOTE, note);
        const QRect first = ain5->geometry();
        const QRect last = GetDlgItem(kRows[7].measure)->geometry();
        // The note spans from the top of AIN5's measure box to the bottom of AIN8's, over half the
        // page width.
        note->setGeometry(first.x(), first.y(), Page()->width() / 2, last.bottom() - first.top());
        note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Follows what the profile just did to AIN5's measure box: when that box is hidden, the note
    // shows.
    note->setVisible(ain5->isHidden());
}

void CAnalogView::FillLists() {
    for (size_t i = 0; i < kRows.size(); ++i)
        FillSensorCombo(Item<QComboBox>(kRows[i].sensor), Config(), kAnalog, int(i) + 1);
}

void CAnalogView::OnSelchangeSensor(int channel) {
    // A channel outside the table is ignored.
    if (channel < 1 || channel > int(kRows.size()))
        return;
    const AnalogRow& r = kRows[size_t(channel - 1)];
    auto* combo = Item<QComboBox>(r.sensor);
    if (!combo || combo->currentIndex() < 0)
        return;
    const QString SelectedSensor = combo->itemText(combo->currentIndex());
    const SensorDef* sensor = FindSensor(Config(), SelectedSensor);
    // The channel is switched on even when the name is not in the catalogue; only the presets
    // below need the sensor's definition.
    if (auto* measure = Item<QCheckBox>(r.measure))
        measure->setChecked(true);
    if (!sensor)
        return;
    if (channel <= kFixedRangeRows) {
        if (auto* vect = Item<QCheckBox>(r.vect))
            vect->setChecked(sensor->Vect == 1);
        return;
    }
    if (auto* ratio = Item<QCheckBox>(r.ratio))
        ratio->setChecked(sensor->Ratio == 1);
    if (auto* polarity = Item<QComboBox>(r.polarity))
        polarity->setCurrentIndex(SensorIsUnipolar(*sensor) ? 1 : 0);
    if (auto* range = Item<QComboBox>(r.range))
        if (const auto index = SensorRangeIndex(*sensor); index && *index < range->count())
            range->setCurrentIndex(*index);
}

} // namespace corvina
