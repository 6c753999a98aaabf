#pragma once

#include "measure/measuredpart.h"
#include "measure/plan.h"

#include <QStringList>

// What the store's tests keep and read back: texts a database must keep as they are (quotes,
// semicolons, statements of their own, backslashes, letters beyond ASCII, line breaks), in
// every text field of a part and its readings, and in a plan.
namespace StoreSamples {

inline const QStringList kNastyTexts = {
    QStringLiteral("O'Brien"),
    QStringLiteral("say \"hi\""),
    QStringLiteral("a;b;c"),
    QStringLiteral("'); DROP TABLE boxtest_readings; --"),
    QStringLiteral("\"); DROP TABLE boxtest_parts; --"),
    QStringLiteral("back\\slash \\' %s ?"),
    QStringLiteral("µm ± Ø äöüß €"),
    QStringLiteral("line\nbreak\ttab"),
    QString(),
};

inline MeasuredPart nastyPart(const QString& text, int number) {
    MeasuredPart p;
    p.plan = text;
    p.partId = text + QString::number(number);
    p.operatorName = text;
    p.station = text;
    p.box = text;
    p.port = text;
    p.started = QDateTime::fromMSecsSinceEpoch(1777777777000 + number * 1000, Qt::UTC);
    p.finished = p.started.addMSecs(1234);
    PartReading a;
    a.characteristic = 1;
    a.name = text;
    a.channel = 7;
    a.value = -12.345678901234;
    a.reply = text;
    a.unit = text;
    a.nominal = -12.3;
    a.lower = -12.5;
    a.verdict = Verdict::Inside;
    a.at = p.started.addMSecs(17);
    PartReading b;
    b.characteristic = 2;
    b.name = text;
    b.channel = 99;
    b.error = text;
    b.reply = text;
    b.upper = 1e-9;
    b.verdict = Verdict::Error;
    b.at = p.started.addMSecs(18);
    p.readings = {a, b};
    return p;
}

inline Plan nastyPlan(const QString& text) {
    Plan p;
    p.partNumber = QStringLiteral("P") + text.simplified().left(60);
    p.partName = text.simplified();
    Characteristic c;
    c.number = 3;
    c.name = text.simplified();
    c.channel = 4;
    c.unit = text.left(20).simplified();
    c.upper = 2.5;
    c.frozen = FrozenLimits{1.0, 0.5, 1.5, 0.2, 0.6, std::nullopt};
    p.characteristics = {c};
    return p;
}

} // namespace StoreSamples
