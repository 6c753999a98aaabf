#pragma once

#include "measure/channelstats.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct Characteristic;
struct Reading;

// One reading of a measured part as it is kept: what the box said, and the characteristic and
// limits it was judged against then, so that a plan changed later changes nothing of it.
struct PartReading {
    int characteristic = 0; // its number in the plan
    QString name;           // the characteristic's name
    int channel = 0;
    std::optional<double> value; // none: the reply was an error
    QString error;               // why there is no value
    QString reply;               // as the box sent it
    QString unit;
    std::optional<double> nominal;
    std::optional<double> lower;
    std::optional<double> upper;
    Verdict verdict = Verdict::Unjudged;
    QDateTime at; // UTC

    // A reading of the box judged against a characteristic's limits.
    static PartReading of(const Reading& reading, const Characteristic& characteristic);
    bool operator==(const PartReading&) const = default;
};

// One round of readings: one part ("Teil"), who measured it where, and its readings.
struct MeasuredPart {
    QString plan;   // the part number of its plan; empty when measured without one
    QString partId; // "Teil-Nr.": counted, typed or scanned
    QDateTime started;
    QDateTime finished; // both UTC
    QString operatorName;
    QString station; // the computer's host name
    QString box;     // the box's identification
    QString port;
    QList<PartReading> readings;

    bool operator==(const MeasuredPart&) const = default;
};
