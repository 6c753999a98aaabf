#pragma once

#include <QString>

// A number as a person types it, in the measurement window or on boxtest-check's command line:
// digits with one decimal comma or one decimal point (14,344 and 14.344 alike; ,5 and .5), an
// optional sign, blanks around it. A second separator, a thousands separator, an exponent, a
// blank inside or a separator without a digit after it is no number: "1.000" would be a
// thousand to a German reader and one to an English one, and guessing either judges readings
// against a limit the user never meant. Empty is a case of its own: the caller knows whether
// nothing typed means "none" (a limit) or is a mistake. Only numbers the program itself reads
// go through here; the box's command fields keep their own rules.
struct TypedNumber {
    enum class Kind { Number, Empty, Refused };
    Kind kind = Kind::Empty;
    double value = 0; // when a Number: finite, never -0

    bool isNumber() const { return kind == Kind::Number; }
    bool isEmpty() const { return kind == Kind::Empty; }

    static TypedNumber read(const QString& typed);
};
