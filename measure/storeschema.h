#pragma once

#include "measure/channelstats.h"

#include <QtGlobal>
#include <limits>

// What the database of plans and parts holds, the same in the local SQLite file and on a
// plant's PostgreSQL server, so that the same statements run on both.
namespace StoreSchema {

// The schema's version, kept in boxtest_meta: a program meets a newer one with a refusal,
// since it cannot know what writing into it would break, and brings an older one up to its own.
// Version 2: each reading keeps its moving range (see sqlstore.h).
constexpr int kVersion = 2;

// Times are milliseconds since the epoch (UTC): the same type and meaning in both databases.
// The open ends of a range stay well inside a 64-bit integer: PostgreSQL reads the smallest
// one, written out, as a wider number and would then compare without the index.
constexpr qint64 kEarliest = std::numeric_limits<qint64>::min() / 2;
constexpr qint64 kLatest = std::numeric_limits<qint64>::max() / 2;

// A verdict as the database keeps it: numbers of its own, so that reordering the enumeration
// never changes what stored readings mean.
constexpr int verdictCode(Verdict v) {
    switch (v) {
    case Verdict::Error:
        return 0;
    case Verdict::Unjudged:
        return 1;
    case Verdict::Inside:
        return 2;
    case Verdict::Outside:
        return 3;
    }
    return 1;
}
constexpr Verdict verdictOf(int code) {
    switch (code) {
    case 0:
        return Verdict::Error;
    case 2:
        return Verdict::Inside;
    case 3:
        return Verdict::Outside;
    default:
        return Verdict::Unjudged;
    }
}

} // namespace StoreSchema
