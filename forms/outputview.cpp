/*
 * Builds form 5. It binds the sixteen polynomials' coefficient boxes and each output row's
 * controls to LoggerConfig, wires the INPUT and POLY combos to their handlers, and shares out
 * extra width over six columns. OnUpdate rebuilds m_sources and every INPUT list from the model in
 * the same order. OnInputChosen looks a chosen index up in m_sources, so both must come from the
 * same update. Choosing an input rewrites the links at once, copies a catalogue sensor's
 * coefficients into the first free polynomial row and selects that row in the row's POLY combo.
 */
#include "outputview.h"

#include "combochoice.h"
#include "fieldbindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <limits>

namespace corvina {

// Each entry gives, in OutputRowIds order, the control ids of the input, min, max, sdev, vect,
// poly and alias controls. Entry k is bound to Config().Outputs[k].
const std::array<OutputRowIds, kOutputChannelsUsed>& OutputRows() {
    static const std::array<OutputRowIds, kOutputChannelsUsed> rows{{
        {1005, 1001, 1000, 1430, 1431, 1432, 1316}, {1012, 1008, 1433, 1434, 1435, 1436, 1317},
        {1019, 1015, 1437, 1438, 1439, 1440, 1318}, {1026, 1022, 1441, 1442, 1443, 1444, 1319},
        {1033, 1029, 1445, 1446, 1447, 1448, 1320}, {1040, 1036, 1449, 1450, 1451, 1452, 1321},
        {1047, 1043, 1453, 1454, 1455, 1456, 1322}, {1054, 1050, 1457, 1458, 1459, 1460, 1323},
        {1061, 1057, 1461, 1462, 1463, 1464, 1500}, {1073, 1064, 1465, 1466, 1467, 1468, 1325},
        {1210, 1106, 1118, 1469, 1470, 1471, 1326}, {1211, 1113, 1112, 1472, 1473, 1474, 1327},
        {1212, 1120, 1119, 1475, 1476, 1477, 1328}, {1213, 1127, 1126, 1478, 1479, 1480, 1329},
        {1214, 1134, 1133, 1481, 1482, 1136, 1330}, {1215, 1141, 1140, 1483, 1484, 1143, 1331},
        {1216, 1148, 1147, 1153, 1485, 1150, 1332}, {1217, 1155, 1154, 1160, 1486, 1157, 1333},
        {1218, 1162, 1161, 1167, 1487, 1164, 1334}, {1219, 1169, 1168, 1177, 1488, 1171, 1335},
        {1074, 1067, 1065, 1070, 1072, 1068, 1336}, {1220, 1109, 1107, 1178, 1489, 1110, 1337},
        {1221, 1116, 1114, 1179, 1490, 1117, 1338}, {1222, 1123, 1121, 1180, 1491, 1124, 1339},
        {1223, 1130, 1128, 1181, 1492, 1131, 1340}, {1224, 1137, 1135, 1182, 1493, 1138, 1341},
        {1225, 1144, 1142, 1183, 1494, 1145, 1342}, {1226, 1151, 1149, 1184, 1495, 1152, 1343},
        {1227, 1158, 1156, 1185, 1496, 1159, 1344}, {1228, 1165, 1163, 1186, 1497, 1166, 1345},
        {1229, 1172, 1170, 1187, 1498, 1173, 1346}, {1230, 1175, 1174, 1188, 1499, 1176, 1347},
    }};
    return rows;
}

COutputView::COutputView(CFormHost* host, QWidget* parent) : CConfigFormView(5, host, parent) {
    BindControls();
    ConnectHandlers();
    // The growing columns in dialog units: INPUT, ALIAS and A0 to A3. The
    // inputs' names are the longest texts, so they take the largest share.
    const DialogUnits du(Page()->font());
    // Left edge and width are in dialog units, turned into pixels with the page font. The weight
    // is the column's share of extra width: 3 for INPUT, 2 for ALIAS and 1 for each coefficient
    // column.
    auto column = [&du](int left, int width, int weight) {
        return StretchColumn{du.X(left), du.X(left + width), weight};
    };
    m_stretch =
        CColumnStretch(Page(), {column(40, 76, 3), column(258, 54, 2), column(341, 47, 1),
                                column(389, 47, 1), column(438, 47, 1), column(486, 47, 1)});
    FitPage();
}

void COutputView::OnPageGrown(QSize extra) {
    m_stretch.Apply(extra.width());
}

void COutputView::BindControls() {
    // A coefficient that is no number stops the store before every output row.
    for (int p = 0; p < kPolynomials; ++p) {
        // Ids come from PolyCoefficientId; for example, p = 1 and c = 2 gives 1252 + 4 + 2 = 1258.
        m_bindings.Float(PolyCoefficientId(p, 0),
                         [p](LoggerConfig& c) -> float& { return c.Polys[size_t(p)].A0; });
        m_bindings.Float(PolyCoefficientId(p, 1),
                         [p](LoggerConfig& c) -> float& { return c.Polys[size_t(p)].A1; });
        m_bindings.Float(PolyCoefficientId(p, 2),
                         [p](LoggerConfig& c) -> float& { return c.Polys[size_t(p)].A2; });
        m_bindings.Float(PolyCoefficientId(p, 3),
                         [p](LoggerConfig& c) -> float& { return c.Polys[size_t(p)].A3; });
    }
    for (size_t k = 0; k < OutputRows().size(); ++k) {
        const OutputRowIds& r = OutputRows()[k];
        // k is captured by value, so every lambda of this pass reaches row k's record and not the
        // last row's.
        auto out = [k](LoggerConfig& c) -> OutputChannel& { return c.Outputs[k]; };
        m_bindings.Text(r.input, [out](LoggerConfig& c) -> QString& { return out(c).Input; });
        m_bindings.Check(r.min, [out](LoggerConfig& c) -> Flag& { return out(c).Min; });
        m_bindings.Check(r.max, [out](LoggerConfig& c) -> Flag& { return out(c).Max; });
        m_bindings.Check(r.sdev, [out](LoggerConfig& c) -> Flag& { return out(c).Sdev; });
        m_bindings.Check(r.vect, [out](LoggerConfig& c) -> Flag& { return out(c).Vect; });
        m_bindings.Text(r.poly, [out](LoggerConfig& c) -> QString& { return out(c).Poly; });
        m_bindings.Text(r.alias, [out](LoggerConfig& c) -> QString& { return out(c).Alias; });
    }
    // The link panel's fields are bound after every output row, so they come last in a store.
    m_bindings.Text(IDC_SPEED, PortSpeedField);
    m_bindings.Text(IDC_PORT, PortNameField);
    m_bindings.Check(LinkIds().setTime, SetSystemTimeField);
    m_bindings.Control(IDC_PORT);
    m_bindings.Text(LinkIds().device, DeviceModelField);
    m_bindings.Control(LinkIds().progress);
}

void COutputView::ConnectHandlers() {
    for (int row = 0; row < kOutputChannelsUsed; ++row) {
        if (QComboBox* input = InputCombo(row))
            ConnectListChoice(input, this, [this, row](int i) { OnInputChosen(row, i); });
        if (QComboBox* poly = PolyCombo(row))
            ConnectListChoice(poly, this, [this, row](int i) { OnPolyChosen(row, i); });
    }
}

QComboBox* COutputView::InputCombo(int row) const {
    // A row outside 0 to kOutputChannelsUsed - 1 gives null, which every caller tests before use.
    return row >= 0 && row < kOutputChannelsUsed ? Item<QComboBox>(OutputRows()[size_t(row)].input)
                                                 : nullptr;
}

QComboBox* COutputView::PolyCombo(int row) const {
    return row >= 0 && row < kOutputChannelsUsed ? Item<QComboBox>(OutputRows()[size_t(row)].poly)
                                                 : nullptr;
}

QCheckBox* COutputView::VectCheck(int row) const {
    return row >= 0 && row < kOutputChannelsUsed ? Item<QCheckBox>(OutputRows()[size_t(row)].vect)
                                                 : nullptr;
}

// c runs from 0 (A0) to 3 (A3); anything else gives null.
QLineEdit* COutputView::Coefficient(int p, int c) const {
    if (p < 0 || p >= kPolynomials || c < 0 || c > 3)
        return nullptr;
    return Item<QLineEdit>(PolyCoefficientId(p, c));
}

void COutputView::OnUpdate() {
    // m_sources is replaced before the lists are filled, and items is built from it in the same
    // order, so list index i stands for m_sources[i].
    m_sources = OutputSources(Config());
    QStringList items;
    for (const OutputSource& source : m_sources)
        items << OutputSourceText(source);
    for (int row = 0; row < kOutputChannelsUsed; ++row) {
        QComboBox* box = InputCombo(row);
        if (!box)
            continue;
        const QString& stored = Config().Outputs[size_t(row)].Input;
        // The list is cleared and refilled for every row, and index 0 is selected when the stored
        // input is not on it.
        box->clear();
        box->addItems(items);
        const int found = FindStoredInput(items, stored);
        box->setCurrentIndex(found >= 0 ? found : 0);
        // An input that is on no list any more (a channel no longer measured,
        // a driver not retrieved) stays shown, so that storing keeps it.
        if (found < 0)
            box->setEditText(stored);
    }
}

QString COutputView::SelectedPolynomial(int row) const {
    QComboBox* poly = PolyCombo(row);
    if (!poly || poly->count() == 0)
        return PolynomialName(0);
    // A load writes only the edit part; a list selection counts while the box
    // still shows it.
    const int i = poly->currentIndex();
    // Example: after a load has written an edit text that differs from the item at currentIndex,
    // the text comparison fails and the row falls back to PolynomialName(0).
    if (i >= 0 && poly->itemText(i) == poly->currentText())
        return PolynomialName(i);
    return PolynomialName(0);
}

std::array<Polynomial, kPolynomials> COutputView::PolynomialsToStore() const {
    constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
    // Starts from the model's values, so unchanged boxes keep exactly what the model holds.
    std::array<Polynomial, kPolynomials> polys = Config().Polys;
    for (int p = 0; p < kPolynomials; ++p) {
        float* coefficients[4] = {&polys[size_t(p)].A0, &polys[size_t(p)].A1, &polys[size_t(p)].A2,
                                  &polys[size_t(p)].A3};
        for (int c = 0; c < 4; ++c) {
            QLineEdit* box = Coefficient(p, c);
            // A coefficient box the page lacks gives NaN too, so its polynomial row never counts
            // as free.
            if (!box)
                *coefficients[c] = kUnknown;
            else if (NumberTextChanged(box))
                *coefficients[c] = ParseFloatText(box->text()).value_or(kUnknown);
        }
    }
    return polys;
}

void COutputView::OnInputChosen(int row, int index) {
    QComboBox* input = InputCombo(row);
    // Also guards against an index past m_sources when a list holds more items than the last
    // update built.
    if (!input || index < 0 || index >= input->count() || size_t(index) >= m_sources.size())
        return;
    const OutputSource source = m_sources[size_t(index)];
    // The link is written with the polynomial the POLY combo shows now, before any free row is
    // filled.
    LinkOutputSource(Config(), row, source, SelectedPolynomial(row));
    const SensorDef* sensor = SourceSensor(Config(), source);
    // An input that is not a catalogue sensor changes only the link.
    if (!sensor)
        return;
    AssignFreePolynomial(*sensor);
    if (m_nLastAssignedPoly)
        if (QComboBox* poly = PolyCombo(row))
            poly->setCurrentIndex(*m_nLastAssignedPoly);
    // The VECT box follows the sensor's Vect: checked only when it is 1.
    if (QCheckBox* vect = VectCheck(row))
        vect->setChecked(sensor->Vect == 1);
}

void COutputView::OnPolyChosen(int row, int index) {
    QComboBox* poly = PolyCombo(row);
    if (!poly || index < 0 || index >= poly->count())
        return;
    // The polynomial is named from the list index, not from the item's text.
    SetOutputPolynomial(Config(), row, PolynomialName(index));
}

void COutputView::AssignFreePolynomial(const SensorDef& sensor) {
    // Free rows are judged by what the next store would write, so unsaved edits in the boxes
    // count.
    const std::optional<int> p = FirstFreePolynomial(PolynomialsToStore());
    if (!p)
        return;
    const float coefficients[4] = {sensor.A0, sensor.A1, sensor.A2, sensor.A3};
    for (int c = 0; c < 4; ++c)
        Coefficient(*p, c)->setText(FormatFloatField(coefficients[c]));
    // Remembered so that OnInputChosen can select this row in the POLY combo.
    m_nLastAssignedPoly = *p;
}

} // namespace corvina
