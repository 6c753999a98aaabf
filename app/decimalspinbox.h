#pragma once

#include <QDoubleSpinBox>

// A spin box whose typed text is read as every number a user types is (TypedNumber): with a
// decimal comma or a decimal point. A QDoubleSpinBox in a German locale takes "1.5" for 15,
// the point being its thousands separator; here it is 1.5, and a text that is no number is not
// taken at all. It shows its value in its locale, as before.
class DecimalSpinBox : public QDoubleSpinBox {
  public:
    explicit DecimalSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    // Leaves the text as typed: the base class would drop the points, its group separators.
    void fixup(QString& input) const override;

  private:
    QString withoutAffixes(const QString& text) const;
};
