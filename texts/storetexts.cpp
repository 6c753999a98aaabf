#include "texts/storetexts.h"

#include "texts/chars.h"
#include "texts/texts.h"

namespace texts {

QString planNoPartNumber() {
    return QStringLiteral("Der Prüfplan braucht eine Teilenummer.");
}
QString planPartNumberField() {
    return QStringLiteral("Die Teilenummer");
}
QString planPartNameField() {
    return QStringLiteral("Die Teilebezeichnung");
}
QString characteristicNameField(int number) {
    return "Der Name von Merkmal" + texts::number(number);
}
QString characteristicUnitField(int number) {
    return "Die Einheit von Merkmal" + texts::number(number);
}
QString planTextTooLong(const QString& field, int max) {
    return field + " ist zu lang: höchstens" + texts::number(max) + " Zeichen.";
}
QString planTextControl(const QString& field) {
    return field + " enthält einen Zeilenumbruch oder ein Steuerzeichen.";
}
QString planNoCharacteristics() {
    return QStringLiteral("Der Prüfplan hat kein Merkmal.");
}
QString planSubgroupOutOfRange(int size) {
    return "Die Stichprobengröße" + texts::number(size) +
           " geht nicht: 1 (Einzelwerte) bis 10 Teile.";
}
QString characteristicLabel(int number, const QString& name) {
    if (name.isEmpty()) return "Merkmal" + texts::number(number);
    return "Merkmal" + texts::number(number) + " („" + name + "“)";
}
QString characteristicNumberInvalid(const QString& label) {
    return label + ": Die Merkmalsnummer muss 1 oder größer sein.";
}
QString characteristicNumberTwice(int number) {
    return "Die Merkmalsnummer" + texts::number(number) + " kommt zweimal vor.";
}
QString characteristicChannelInvalid(const QString& label) {
    return label + ": Der Kanal muss zwischen 1 und 99 liegen.";
}
QString channelTwice(int channel, int firstNumber, int secondNumber) {
    return "Kanal" + texts::number(channel) + " ist zweimal belegt: von Merkmal" +
           texts::number(firstNumber) + " und Merkmal" + texts::number(secondNumber) + ".";
}
QString characteristicNotFinite(const QString& label) {
    return label + ": Nennmaß und Grenzen müssen endliche Zahlen sein.";
}
QString characteristicProblem(const QString& label, const QString& problem) {
    return label + ": " + problem + ".";
}
QString nominalOutside(const QString& label) {
    return label + ": Das Nennmaß liegt außerhalb der Grenzen.";
}
QString decimalsOutOfRange(const QString& label) {
    return label + ": Nachkommastellen gehen von 0 bis 6.";
}
QString channelCharacteristic(int channel) {
    return "Kanal" + texts::number(channel);
}

QString dfqTooBig(int mebibytes) {
    return "Die Datei ist größer als" + texts::number(mebibytes) +
           " MiB; ein Prüfplan ist viel kleiner.";
}
QString dfqLineTooLong(qint64 line, int kibibytes) {
    return "Zeile" + texts::number(line) + " ist länger als" + texts::number(kibibytes) +
           " KiB: Das ist keine DFQ-Datei.";
}
QString dfqBadField(qint64 line, const QString& text) {
    return "Zeile" + texts::number(line) + ": „" + text + "“ ist keine Zahl, wo eine stehen muss.";
}
QString dfqSeveralParts() {
    return QStringLiteral("Die Datei beschreibt mehrere Teile; ein Prüfplan ist für ein Teil.");
}
QString dfqTooManyCharacteristics() {
    return QStringLiteral("Die Datei hat mehr als 99 Merkmale; die Box hat höchstens 99 Kanäle.");
}
QString dfqNoCharacteristics() {
    return QStringLiteral("Die Datei beschreibt kein Merkmal (keine Felder K2001 bis K2142).");
}
QString dfqPlanUnusable(const QString& problem) {
    return "Der Prüfplan aus der Datei ist so nicht brauchbar: " + problem;
}
QString dfqUnreadable(const QString& path, const QString& reason) {
    return QStringLiteral("Die Datei kann nicht gelesen werden:") + CR + path + CR + CR + reason;
}

QString connInfoPassword() {
    return QStringLiteral(
        "Ein Kennwort gehört nicht in die Angabe der Datenbank: Befehlszeilen kann jeder "
        "Benutzer des Rechners lesen, und die Einstellungen sind eine einfache Datei. Das "
        "Kennwort findet PostgreSQL in ~/.pgpass, in PGPASSWORD oder in einer Dienstdatei; "
        "fehlt es dort, fragt das Messfenster danach.");
}
QString connInfoUnknownKeyword(const QString& keyword) {
    return "„" + keyword + "“ ist kein Schlüsselwort einer PostgreSQL-Verbindung.";
}
QString connInfoSemicolon(const QString& keyword) {
    return "Der Wert von „" + keyword + "“ enthält ein Semikolon; das geht hier nicht.";
}
QString connInfoUnreadable() {
    return "Die Angabe der Datenbank ist nicht lesbar. Gemeint ist ein Dateipfad (SQLite), eine "
           "Adresse wie "
           "postgresql://rechner/datenbank oder eine Angabe wie host=rechner dbname=datenbank.";
}

QString sqliteDriverMissing() {
    return QStringLiteral("Der SQLite-Treiber von Qt fehlt. Bitte das Paket libqt6sql6-sqlite "
                          "installieren (sudo apt-get install libqt6sql6-sqlite).");
}
QString psqlDriverMissing() {
    return QStringLiteral("Für eine PostgreSQL-Datenbank fehlt der Treiber von Qt. Bitte das "
                          "Paket libqt6sql6-psql installieren (sudo apt-get install "
                          "libqt6sql6-psql). Bis dahin bleiben die Messwerte in der Datenbank "
                          "auf diesem Rechner.");
}
QString localOpenFailed(const QString& path, const QString& reason) {
    return QStringLiteral("Die Datenbank kann nicht geöffnet werden:") + CR + path + CR + CR +
           reason;
}
QString folderNotMade(const QString& folder) {
    return "Der Ordner " + folder + " kann nicht angelegt werden.";
}
QString linkOfOther() {
    return QStringLiteral("Das ist eine Verknüpfung, die ein anderer Benutzer in einen Ordner "
                          "gelegt hat, in den jeder schreiben darf.");
}
QString databaseFailed(const QString& where, const QString& detail) {
    return "Die Datenbank " + where + " meldet einen Fehler: " + detail;
}
QString schemaNewer(const QString& where, int found, int known) {
    return "Die Datenbank " + where + " hat das Schema Version" + texts::number(found) +
           "; dieses Programm kennt nur bis Version" + texts::number(known) +
           ". Damit nichts beschädigt wird, schreibt es nicht hinein. Bitte boxtest auf "
           "diesem Rechner aktualisieren.";
}
QString plantPasswordNeeded(const QString& where, const QString& detail) {
    const QString why = detail.isEmpty() ? QString() : " (" + detail + ")";
    return "Die Datenbank " + where + " lässt die Anmeldung ohne Kennwort nicht zu" + why +
           ". Das Kennwort nimmt boxtest aus ~/.pgpass oder PGPASSWORD; das Messfenster fragt "
           "danach.";
}
QString plantPasswordRefused(const QString& where, const QString& detail) {
    return "Die Datenbank " + where + " nimmt das Kennwort nicht an: " + detail;
}
QString plantUnreachable(const QString& where, const QString& detail) {
    return "Die Datenbank " + where + " ist nicht erreichbar: " + detail;
}
QString planUnreadable(const QString& where, const QString& partNumber) {
    return "Der Prüfplan " + partNumber + " in der Datenbank " + where +
           " ist beschädigt oder ungültig.";
}
QString exportWriteFailed(const QString& reason) {
    return "Die DFQ-Datei kann nicht geschrieben werden: " + reason;
}
QString storeFallenBehind(const QString& path) {
    return "Die Datenbank " + path +
           " nimmt seit langem keine Teile mehr an, und der Speicher für wartende Teile ist "
           "voll: Dieses Teil wird nicht gespeichert.";
}
QString plantNoAnswer() {
    return QStringLiteral("Der Server antwortet nicht.");
}
QString planNotFound(const QString& partNumber) {
    return "Es gibt keinen Prüfplan für die Teilenummer „" + partNumber + "“.";
}
QString handOverTimeUp() {
    return QStringLiteral("Die Zeit für die Übergabe an die Datenbank ist abgelaufen.");
}
QString plantStatus(bool reachable, qint64 waiting) {
    const QString parts = waiting == 1 ? QStringLiteral("1 Teil wartet")
                                       : QString::number(waiting) + QStringLiteral(" Teile warten");
    if (!reachable) return "Datenbank nicht erreichbar – " + parts;
    if (waiting == 0) return QStringLiteral("Datenbank: alle Teile übergeben");
    return "Datenbank: " + parts + " auf die Übergabe";
}

} // namespace texts
