#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// One reading of a gauge: a reply of the box read as a number with its unit, or as an error.
struct Reading {
    QDateTime at;    // when it came, in UTC: converting to local time costs microseconds
    int channel = 0; // 1 to 99; 0 where no channel is known
    QString reply;   // as Response holds it: without its CR and LF
    std::optional<double> value;
    QString unit;  // "mm", "in", "µm"; empty where the reply names none
    QString error; // why the reply holds no reading; empty when it holds one

    bool ok() const { return value.has_value(); }
};

// What a reply of the box says under its data format (BoxFormat): an error where KlarText
// spells one out; else the value and unit of a reading line as the formats send it
// (readingLine, commands/readingline.h). Any other reply (an exponent, grouped digits, a
// second number) is "keine Zahl", never another number than the one written. Only the value
// fields are set, not the time and the channel. The work is linear in the reply's length.
Reading readReply(const QString& reply, const QString& boxFormat);

// The channel a line the box sends of its own accord names at its start ("05," or "05 "), 0
// where it names none.
int leadingChannel(QStringView reply);
