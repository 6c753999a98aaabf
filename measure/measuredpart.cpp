#include "measuredpart.h"

#include "measure/plan.h"
#include "measure/reading.h"

PartReading PartReading::of(const Reading& reading, const Characteristic& characteristic) {
    PartReading r;
    r.characteristic = characteristic.number;
    r.name = characteristic.name;
    r.channel = reading.channel;
    r.value = reading.value;
    r.error = reading.error;
    r.reply = reading.reply;
    // The box's unit where it names one; the plan's otherwise.
    r.unit = reading.unit.isEmpty() ? characteristic.unit : reading.unit;
    r.nominal = characteristic.nominal;
    r.lower = characteristic.lower;
    r.upper = characteristic.upper;
    r.verdict = characteristic.limits().judge(reading);
    r.at = reading.at;
    return r;
}
