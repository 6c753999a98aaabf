#include "plan.h"

#include "texts/storetexts.h"
#include "texts/texts.h"

#include <QSet>
#include <cmath>

namespace {
bool hasControl(const QString& text) {
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// Why a text of the plan cannot be kept, or empty.
QString textProblem(const QString& what, const QString& text, int max) {
    if (text.size() > max) return texts::planTextTooLong(what, max);
    if (hasControl(text)) return texts::planTextControl(what);
    return {};
}

bool finite(const std::optional<double>& v) {
    return !v || std::isfinite(*v);
}
} // namespace

QString Plan::check() const {
    if (partNumber.trimmed().isEmpty()) return texts::planNoPartNumber();
    for (const QString& problem :
         {textProblem(texts::planPartNumberField(), partNumber, kMaxPartNumber),
          textProblem(texts::planPartNameField(), partName, kMaxName)})
        if (!problem.isEmpty()) return problem;
    if (characteristics.isEmpty()) return texts::planNoCharacteristics();
    if (subgroupSize < 1 || subgroupSize > 10) return texts::planSubgroupOutOfRange(subgroupSize);

    QSet<int> numbers;
    QHash<int, int> channels; // channel -> the number of the characteristic measured on it
    for (const Characteristic& c : characteristics) {
        const QString label = texts::characteristicLabel(c.number, c.name);
        if (c.number < 1) return texts::characteristicNumberInvalid(label);
        if (numbers.contains(c.number)) return texts::characteristicNumberTwice(c.number);
        numbers.insert(c.number);
        for (const QString& problem :
             {textProblem(texts::characteristicNameField(c.number), c.name, kMaxName),
              textProblem(texts::characteristicUnitField(c.number), c.unit, kMaxUnit)})
            if (!problem.isEmpty()) return problem;
        if (c.channel < 1 || c.channel > 99) return texts::characteristicChannelInvalid(label);
        if (const auto other = channels.constFind(c.channel); other != channels.cend())
            return texts::channelTwice(c.channel, *other, c.number);
        channels.insert(c.channel, c.number);
        if (!finite(c.nominal) || !finite(c.lower) || !finite(c.upper))
            return texts::characteristicNotFinite(label);
        if (const QString limits = c.limits().check(); !limits.isEmpty())
            return texts::characteristicProblem(label, limits);
        if (c.nominal && ((c.lower && *c.nominal < *c.lower) || (c.upper && *c.nominal > *c.upper)))
            return texts::nominalOutside(label);
        if (c.decimals < 0 || c.decimals > 6) return texts::decimalsOutOfRange(label);
    }
    return {};
}

const Characteristic* Plan::forChannel(int channel) const {
    for (const Characteristic& c : characteristics)
        if (c.channel == channel) return &c;
    return nullptr;
}

const Characteristic* Plan::forNumber(int number) const {
    for (const Characteristic& c : characteristics)
        if (c.number == number) return &c;
    return nullptr;
}

Plan Plan::forChannels(const QList<int>& channels, const QHash<int, Limits>& limits) {
    Plan plan;
    QSet<int> seen;
    for (int channel : channels) {
        if (seen.contains(channel)) continue;
        seen.insert(channel);
        Characteristic c;
        c.number = channel;
        c.channel = channel;
        c.name = texts::channelCharacteristic(channel);
        const Limits l = limits.value(channel);
        c.lower = l.lower;
        c.upper = l.upper;
        plan.characteristics.append(c);
    }
    return plan;
}
