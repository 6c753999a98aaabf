#pragma once

#include "texts/message.h"

#include <QString>

// What the user reads about inspection plans, the database the readings are kept in, and DFQ
// files. Beside texts/texts.h, in the same namespace and by the same rules.
namespace texts {

// Checking an inspection plan ("Prüfplan")
QString planNoPartNumber();
QString planPartNumberField();
QString planPartNameField();
QString characteristicNameField(int number);
QString characteristicUnitField(int number);
QString planTextTooLong(const QString& field, int max);
QString planTextControl(const QString& field);
QString planNoCharacteristics();
QString planSubgroupOutOfRange(int size);
QString characteristicLabel(int number, const QString& name); // "Merkmal 2 („Länge“)"
QString characteristicNumberInvalid(const QString& label);
QString characteristicNumberTwice(int number);
QString characteristicChannelInvalid(const QString& label);
QString channelTwice(int channel, int firstNumber, int secondNumber);
QString characteristicNotFinite(const QString& label);
QString characteristicProblem(const QString& label, const QString& problem);
QString nominalOutside(const QString& label);
QString decimalsOutOfRange(const QString& label);
QString channelCharacteristic(int channel); // the characteristic of a channel without a plan

// Reading a plan from a DFQ file
QString dfqTooBig(int mebibytes);
QString dfqLineTooLong(qint64 line, int kibibytes);
QString dfqBadField(qint64 line, const QString& text);
QString dfqSeveralParts();
QString dfqTooManyCharacteristics();
QString dfqNoCharacteristics();
QString dfqPlanUnusable(const QString& problem);
QString dfqUnreadable(const QString& path, const QString& reason);

// The database named by --db or in the window's settings
QString connInfoPassword();
QString connInfoUnknownKeyword(const QString& keyword);
QString connInfoSemicolon(const QString& keyword);
// Without the text itself: an unreadable one may hold a password.
QString connInfoUnreadable();

// The database
QString sqliteDriverMissing();
QString psqlDriverMissing(); // names the package to install
QString localOpenFailed(const QString& path, const QString& reason);
QString folderNotMade(const QString& folder);
QString linkOfOther(); // a link another user put into a folder everybody may write
QString databaseFailed(const QString& where, const QString& detail);
QString schemaNewer(const QString& where, int found, int known);
QString plantPasswordNeeded(const QString& where, const QString& detail);
QString plantPasswordRefused(const QString& where, const QString& detail);
QString plantUnreachable(const QString& where, const QString& detail);
QString planUnreadable(const QString& where, const QString& partNumber);
QString exportWriteFailed(const QString& reason);
QString plantNoAnswer();
QString storeFallenBehind(const QString& path); // parts waiting for the local file fill memory
QString planNotFound(const QString& partNumber);
QString handOverTimeUp(); // the check's time for handing parts over ended first
// The window's status line about the plant's server.
QString plantStatus(bool reachable, qint64 waiting);

} // namespace texts
