#pragma once

#include "measure/plan.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct MeasuredPart;

// DFQ in the Q-DAS ASCII transfer format, as quality systems in German plants take measured
// values: a text of K-fields, one a line, "/n" after a field naming characteristic n.
//
// Written: K0100 (number of characteristics), K1001/K1002 (part number and name), per
// characteristic K2001/K2002 (number, name), K2022 (decimals), K2101 (nominal), K2110/K2111
// (lower/upper limit), K2142 (unit); then per reading K0001 (value), K0002 (attribute),
// K0004 (date/time, local), K0008 (operator), K0014 (part id). Lines end with CR LF.
//
// The bytes are Windows-1252. The format's readers are Windows programs that read its text
// files as single bytes in the Western code page (the open readers of the format decode them
// as Latin-1, which agrees with Windows-1252 on every letter German writes); UTF-8 would reach
// them as "Ã¼" for "ü". A character the code page cannot hold is written as "?", visibly.
namespace Dfq {

// A file read for its plan is refused beyond these: a DFQ of a plan is a few kilobytes, and one
// with every value of a year's measuring some megabytes.
constexpr qsizetype kMaxFileBytes = qsizetype(64) << 20;
constexpr qsizetype kMaxLineBytes = qsizetype(64) << 10;
// The attribute of a value (K0002): 0 a valid value; 255 a placeholder, shown nowhere and left
// out of every calculation. A reading that brought no value is such a placeholder, so that the
// values of every characteristic stay in step part by part.
constexpr int kValid = 0;
constexpr int kPlaceholder = 255;

// The part's and the characteristics' fields.
QByteArray header(const Plan& plan);
// The value lines of one part: each characteristic's readings of it in the plan's order of
// characteristics, the n-th reading of every characteristic on the same row; a characteristic
// with fewer readings in the part (or a reading of the part with no value) gets placeholders.
// Readings of characteristics the plan does not have are left out.
QByteArray values(const Plan& plan, const MeasuredPart& part);
QByteArray write(const Plan& plan, const QList<MeasuredPart>& parts);

// A value as K-fields carry numbers: a decimal point, `decimals` places.
QString number(double value, int decimals);
// A limit or nominal: at least `decimals` places, and as many more as it needs to be read back
// as the same number.
QString exactNumber(double value, int decimals);
// K0004: "DD.MM.YYYY/HH:MM:SS" in local time.
QString dateTime(const QDateTime& at);

// A plan from a DFQ file's part and characteristic fields. The n-th characteristic is measured
// on channel n. Value lines, the compact ones too, and fields the plan has no place for are
// passed over; "/0" sets a field of every characteristic. Nothing in the file is trusted: it is
// refused (with the reason, in German, in `error`) beyond the sizes above, and when the plan
// it describes does not pass Plan::check().
struct PlanRead {
    std::optional<Plan> plan;
    QString error;
};
PlanRead readPlan(const QByteArray& content);
PlanRead readPlanFile(const QString& path);

} // namespace Dfq
