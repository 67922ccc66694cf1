// Form 5: output channels and polynomials.
//
// An output takes one input value, converts it with one of the sixteen
// polynomials and carries an alias. The links between inputs and outputs live
// in the input records (their Output and Poly), which the analog, digital and
// internal forms show read-only; choosing an input or a polynomial here
// rewrites them at once, by the rules of outputlinks.h. Choosing a catalogue
// sensor copies its polynomial into the first free polynomial row.
#pragma once

#include "columnstretch.h"
#include "linkpanel.h"
#include "outputlinks.h"

#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace corvina {

struct SensorDef;

// Identifiers of one output row's controls.
struct OutputRowIds {
    int input, min, max, sdev, vect, poly, alias;
};
const std::array<OutputRowIds, kOutputChannelsUsed>& OutputRows();

// Edit box of coefficient c (0: A0 ... 3: A3) of polynomial row p (0-based).
constexpr int PolyCoefficientId(int p, int c) {
    return 1252 + 4 * p + c;
}

class COutputView : public CConfigFormView {
    Q_OBJECT
public:
    explicit COutputView(CFormHost* host, QWidget* parent = nullptr);

    // Rebuilds every INPUT list from the model and selects the stored inputs;
    // loads nothing else.
    void OnUpdate() override;

    // The user chose item index of row's INPUT list, or of its POLY list
    // (rows 0-based).
    void OnInputChosen(int row, int index);
    void OnPolyChosen(int row, int index);

    // Writes the sensor's polynomial into the boxes of the first free row of
    // PolynomialsToStore(); nothing when no row is free.
    void AssignFreePolynomial(const SensorDef& sensor);
    // 0-based row that AssignFreePolynomial filled last; none before the first.
    std::optional<int> LastAssignedPoly() const { return m_nLastAssignedPoly; }

    QComboBox* InputCombo(int row) const;
    QComboBox* PolyCombo(int row) const;
    QCheckBox* VectCheck(int row) const;
    QLineEdit* Coefficient(int p, int c) const;

protected:
    // The input lists, the aliases and the coefficient boxes share out the
    // width a wider window gives the form.
    void OnPageGrown(QSize extra) override;

private:
    void BindControls();
    void ConnectHandlers();
    // The polynomial the row's POLY combo has selected, "P1" when none.
    QString SelectedPolynomial(int row) const;
    // The polynomials as the next store would write them: a box left as it
    // was shown keeps the model's value, a changed box gives its number. A box
    // that holds no number (or none yet) gives NaN, so its row is in use.
    std::array<Polynomial, kPolynomials> PolynomialsToStore() const;

    // What the INPUT lists offer, in list order, as the last update built them.
    std::vector<OutputSource> m_sources;
    std::optional<int> m_nLastAssignedPoly;
    CColumnStretch m_stretch;
};

} // namespace corvina
