#include "texts/texts.h"

#include "texts/chars.h"

#include <algorithm>
#include <cerrno>

namespace texts {
namespace {
QString portTitle(int port) {
    return "ComPort" + number(port) + " Fehler";
}
} // namespace

QString number(long n) {
    return (n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n);
}

QString systemReason(int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("Datei oder Ordner nicht vorhanden");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfads ist kein Ordner");
    case EISDIR:
        return QStringLiteral("Das ist ein Ordner");
    case EACCES:
        return QStringLiteral("Keine Berechtigung");
    case EPERM:
        return QStringLiteral("Nicht erlaubt");
    case EBUSY:
        return QStringLiteral("Gerät oder Datei wird gerade benutzt");
    case ENXIO:
        return QStringLiteral("Kein Gerät dahinter, oder niemand liest aus der benannten Pipe");
    case ENODEV:
        return QStringLiteral("Kein solches Gerät");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler");
    case ENOSPC:
        return QStringLiteral("Kein Platz mehr auf dem Datenträger");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("Speicherkontingent erschöpft");
#endif
    case EFBIG:
        return QStringLiteral("Die Datei wird zu groß");
    case EPIPE:
        return QStringLiteral("Niemand liest mehr mit (die Pipe ist geschlossen)");
    case EROFS:
        return QStringLiteral("Das Dateisystem ist schreibgeschützt");
    case ETIMEDOUT:
        return QStringLiteral("Zeitüberschreitung: keine Antwort");
    case ECONNREFUSED:
        return QStringLiteral("Verbindung abgelehnt");
    case EHOSTUNREACH:
        return QStringLiteral("Rechner nicht erreichbar");
    default:
        return qt_error_string(error);
    }
}

QString refreshEntry() {
    return QStringLiteral("Liste aktualisieren");
}
QString searchEntry() {
    return QStringLiteral("Box suchen");
}
QString portEntry(int port) {
    return "Com" + number(port);
}
QString connectCaption() {
    return QStringLiteral("Box verbinden!");
}
QString searchCaption() {
    return QStringLiteral("Box suchen!");
}
Message probeFailed(int port, int error) {
    return {"Es ist ein Fehler an ComPort" + number(port) + " aufgetreten!" + CR +
                "Fehler Nr.:" + number(error),
            Message::Information, QStringLiteral("ComPorts")};
}
Message listRefreshed() {
    return {QStringLiteral("Liste wurde aktualisiert!"), Message::OkOnly,
            QStringLiteral("ComPort Liste")};
}
QString portToolTip(const QString& device, const QString& description, const QString& held) {
    QString tip = device;
    if (!description.isEmpty()) tip += " (" + description + ")";
    if (!held.isEmpty()) tip += " – " + held;
    return tip;
}
QString leftOutToolTip(const QStringList& devicesAndReasons) {
    if (devicesAndReasons.isEmpty()) return {};
    return "Nicht aufgeführt:\n" + devicesAndReasons.join(QChar('\n'));
}
QString leftOut(const QString& device, const QString& reason) {
    return device + ": " + reason;
}
QString failureNumber(int error) {
    return "Fehler Nr." + number(error);
}

QString noDevice() {
    return QStringLiteral("kein Gerät");
}
QString deviceMissing() {
    return QStringLiteral("Gerät fehlt");
}
QString noAccess() {
    return QStringLiteral("kein Zugriff (Benutzer nicht in der Gruppe dialout?)");
}
QString heldByOther() {
    return QStringLiteral("von einem anderen Programm belegt");
}
QString notSerial() {
    return QStringLiteral("keine serielle Schnittstelle");
}

QString usableDetail(const QString& path) {
    return path + " lässt sich als serielle Schnittstelle öffnen.";
}
QString notProbedDetail(const QString& path) {
    return path +
           " wurde von diesem Programm noch nicht geöffnet; ob es sich als serielle "
           "Schnittstelle öffnen lässt, ist daher nicht bekannt." +
           QString(CR) + "Abhilfe: in der Portliste „Liste aktualisieren“ wählen.";
}
QString heldHereDetail(const QString& path) {
    return path + " wird von diesem Programm selbst benutzt.";
}
QString heldByProcessDetail(const QString& path, qint64 pid, const QString& program) {
    return path + " wird von Prozess " + QString::number(pid) +
           (program.isEmpty() ? QString() : " (" + program + ")") + " benutzt.";
}
QString heldDetail(const QString& path) {
    return path + " wird von einem anderen Programm benutzt.";
}
QString heldByLockFileDetail(const QString& path, const QString& lockFile) {
    return path + " wird von einem anderen Programm benutzt: die Sperrdatei " + lockFile +
           " nennt keinen Prozess." + CR +
           "Wenn kein Programm die Schnittstelle benutzt, löschen Sie die Sperrdatei.";
}
namespace {
// A path as one word for the shell: in single quotes unless it needs none.
QString shellWord(const QString& path) {
    const auto plain = [](QChar c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               QStringLiteral("/._-+:,@%=").contains(c);
    };
    if (!path.isEmpty() && std::all_of(path.cbegin(), path.cend(), plain)) return path;
    QString out = path;
    return "'" + out.replace("'", "'\\''") + "'";
}
} // namespace
QString lockNoFileDetail(const QString& path, const QString& lockFile, const QString& what,
                         bool directory, bool removable) {
    return path + " gilt als belegt: " + lockFile + " ist keine gewöhnliche Sperrdatei, sondern " +
           what + ". Wer das angelegt hat, ist unbekannt." + CR +
           "Abhilfe: wenn kein Programm die Schnittstelle benutzt, entfernen mit: " +
           (removable ? "" : "sudo ") + (directory ? "rm -r " : "rm ") + shellWord(lockFile);
}
QString staleLockDetail(const QString& path, const QString& lockFile, qint64 pid,
                        const QString& owner) {
    return path + " ist durch eine veraltete Sperrdatei gesperrt: " + lockFile +
           " nennt den Prozess " + QString::number(pid) + ", der nicht mehr läuft. Sie gehört " +
           owner + ", und Sie dürfen sie nicht löschen." + CR + "Abhilfe: sudo rm " +
           shellWord(lockFile);
}
QString namedPipe() {
    return QStringLiteral("eine benannte Pipe (FIFO)");
}
QString socketFile() {
    return QStringLiteral("ein Socket");
}
QString deviceFile() {
    return QStringLiteral("eine Gerätedatei");
}
QString symbolicLink() {
    return QStringLiteral("ein symbolischer Verweis");
}
QString notInGroupDetail(const QString& path, const QString& group) {
    return path + ": kein Zugriff – Sie sind nicht in der Gruppe " + group + "." + CR +
           "Abhilfe: sudo usermod -aG " + group + " $USER, danach neu anmelden.";
}
QString loginAgainDetail(const QString& path, const QString& group) {
    return path + ": kein Zugriff – Sie sind in der Gruppe " + group +
           ", aber erst ab der nächsten Anmeldung." + CR + "Abhilfe: abmelden und neu anmelden.";
}
QString permissionsDetail(const QString& path, const QString& rwx, const QString& owner,
                          const QString& group) {
    return path + ": kein Zugriff – die Rechte des Geräts (" + rwx + ", Eigentümer " + owner +
           ", Gruppe " + group + ") erlauben Ihnen nicht, es zu lesen und zu beschreiben.";
}
QString notSerialDetail(const QString& path, const QString& what) {
    return path + " ist keine serielle Schnittstelle (" + what + ").";
}
QString regularFile() {
    return QStringLiteral("eine gewöhnliche Datei");
}
QString directory() {
    return QStringLiteral("ein Verzeichnis");
}
QString noTerminal() {
    return QStringLiteral("ein Gerät, aber kein Terminal");
}
QString otherFile() {
    return QStringLiteral("weder Datei noch Gerät");
}
QString missingDetail(const QString& path, const QString& linkTarget, bool gone) {
    return path + (gone ? " ist nicht mehr vorhanden" : " ist nicht vorhanden") +
           (linkTarget.isEmpty() ? QString() : " (Verweis auf " + linkTarget + ")") + ".";
}
QString noDeviceDetail(int port) {
    return "Zu Com" + number(port) + " gehört kein Gerät.";
}
QString unusableDetail(const QString& path, const QString& why) {
    return path + " lässt sich nicht als serielle Schnittstelle öffnen" +
           (why.isEmpty() ? QString() : " (" + why + ")") + ".";
}
QString ioError() {
    return QStringLiteral("Ein-/Ausgabefehler: vielleicht steckt keine Hardware dahinter");
}
QString nothingBehind() {
    return QStringLiteral("kein Gerät dahinter");
}
QString systemError(int error) {
    return "Systemfehler" + number(error) + ": " + systemReason(error);
}
QString usableState() {
    return QStringLiteral("nutzbar");
}
QString notProbedState() {
    return QStringLiteral("noch nicht geprüft");
}
QString heldState(bool here, qint64 pid, const QString& program) {
    if (here) return QStringLiteral("belegt von diesem Programm");
    if (pid == 0) return QStringLiteral("belegt von einem anderen Programm");
    return "belegt von Prozess " + QString::number(pid) +
           (program.isEmpty() ? QString() : " (" + program + ")");
}
QString staleLockState() {
    return QStringLiteral("gesperrt durch eine veraltete Sperrdatei");
}
QString noPermissionState(const QString& group) {
    return "kein Zugriff (Gruppe " + group + ")";
}
QString noRightsState(const QString& rwx) {
    return "kein Zugriff (Rechte " + rwx + ")";
}
QString notSerialState(const QString& what) {
    return "keine serielle Schnittstelle (" + what + ")";
}
QString missingState() {
    return QStringLiteral("nicht vorhanden");
}
QString unusableState() {
    return QStringLiteral("lässt sich nicht öffnen");
}
QString noAnswerDetail(const QString& path) {
    return path + " ließ sich öffnen, aber keine Box hat auf die Kennungsabfrage geantwortet.";
}
QString searchedDetail(const QStringList& portsAsked, const QStringList& unreachable) {
    QStringList parts;
    if (!portsAsked.isEmpty() || unreachable.isEmpty())
        parts << "Ohne Antwort gefragt:" + QString(CR) + portsAsked.join(CR);
    if (!unreachable.isEmpty()) parts << "Nicht erreicht:" + QString(CR) + unreachable.join(CR);
    return parts.join(CR);
}
QString portAndDevice(int port, const QString& path) {
    return "Com" + number(port) + ": " + path;
}
QString nothingSearchedDetail() {
    return "Die Portliste enthält keine Schnittstelle." + QString(CR) +
           "Welche Geräte es gibt, zeigt „Gerätemanager starten ...“.";
}

namespace {
// "3 Sekunden", "0,5 Sekunden"
QString seconds(double s) {
    return QString::number(s, 'g', 3).replace('.', ',') + (s == 1 ? " Sekunde" : " Sekunden");
}
} // namespace
QString netUnresolved() {
    return QStringLiteral("Rechnername unbekannt");
}
QString netRefused() {
    return QStringLiteral("Verbindung abgelehnt");
}
QString netTimedOut() {
    return QStringLiteral("keine Antwort");
}
QString netUnreachable() {
    return QStringLiteral("Netz nicht erreichbar");
}
QString netClosed() {
    return QStringLiteral("vom Server geschlossen");
}
QString netNoRfc2217() {
    return QStringLiteral("Server ohne RFC 2217");
}
QString netTelnetServer() {
    return QStringLiteral("Server spricht Telnet/RFC 2217");
}
QString netSettingsRejected() {
    return QStringLiteral("Leitungseinstellungen abgelehnt");
}
QString netCancelled() {
    return QStringLiteral("Verbindungsaufbau abgebrochen");
}
QString netFailed() {
    return QStringLiteral("Netzwerkfehler");
}
QString netUnresolvedDetail(const QString& address, const QString& host) {
    return address + ": Den Rechnernamen " + host + " kennt das Netz nicht." + CR +
           "Ist er richtig geschrieben?";
}
QString netRefusedDetail(const QString& address) {
    return address + ": Der Rechner lehnt die Verbindung ab – an diesem Port nimmt kein Server "
                     "Verbindungen an.";
}
QString netTimedOutDetail(const QString& address, double s) {
    return address + ": Keine Antwort nach " + seconds(s) + "." + CR +
           "Ist der Rechner eingeschaltet und im Netz erreichbar?";
}
QString netUnreachableDetail(const QString& address) {
    return address + ": Der Rechner ist von hier aus nicht erreichbar (kein Weg ins Netz).";
}
QString netInUseDetail(const QString& address, const QString& said) {
    return address + ": Der Server hat die Verbindung sofort wieder geschlossen" +
           (said.isEmpty() ? QString() : " („" + said + "“)") +
           ": Seine Schnittstelle wird von einem anderen Programm benutzt.";
}
QString netClosedDetail(const QString& address, const QString& said) {
    return address + ": Der Server hat die Verbindung sofort wieder geschlossen („" + said + "“).";
}
QString netNoRfc2217Detail(const QString& address, const QString& rawAddress) {
    return address +
           ": Der Server lehnt RFC 2217 ab und kann die Leitung nicht auf 9600 Baud, "
           "8N1 einstellen." +
           CR + "Ist sie dort schon so eingestellt, geht es ohne RFC 2217: " + rawAddress;
}
QString netNoNegotiationDetail(const QString& address, double s, const QString& rawAddress) {
    return address + ": Der Server hat in " + seconds(s) +
           " nicht auf RFC 2217 geantwortet – vermutlich ein reiner TCP-Port." + CR +
           "Ist die Leitung dort auf 9600 Baud, 8N1 eingestellt, geht es so: " + rawAddress;
}
QString netTelnetServerDetail(const QString& rfc2217Address) {
    return "Der Server spricht Telnet/RFC 2217: " + rfc2217Address + " verwenden";
}
QString netSettingsRejectedDetail(const QString& address, const QString& wanted,
                                  const QString& reported) {
    return address + ": Der Server hat die Leitung nicht auf " + wanted +
           " eingestellt, er meldet " + reported + ".";
}
QString netCancelledDetail(const QString& address) {
    return address + ": Der Verbindungsaufbau wurde abgebrochen.";
}
QString netFailedDetail(const QString& address, const QString& what) {
    return address + ": Netzwerkfehler (" + what + ").";
}
QString netDescription(bool rfc2217) {
    return rfc2217 ? QStringLiteral("im Netz, RFC 2217") : QStringLiteral("im Netz, TCP");
}
QString netProbing() {
    return QStringLiteral("wird geprüft …");
}
QString netUsableDetail(const QString& address) {
    return address + ": Die Verbindung ließ sich beim letzten Versuch herstellen.";
}
QString netNotProbedDetail(const QString& address) {
    return address +
           ": Dieses Programm hat noch keine Verbindung dorthin versucht; ob sie sich herstellen "
           "lässt, ist daher nicht bekannt." +
           QString(CR) + "Abhilfe: in der Portliste „Liste aktualisieren“ wählen.";
}

QString overviewTitle() {
    return QStringLiteral("Serielle Schnittstellen");
}
QString overviewIntro() {
    return QStringLiteral("Die seriellen Geräte, nummeriert wie in der Portliste (die mit --port "
                          "genannten zuerst, auch Ports im Netz). Eine Zeile wählen zeigt unten "
                          "alles über das Gerät.");
}
QStringList overviewColumns() {
    return {QStringLiteral("Port"),
            QStringLiteral("Gerät"),
            QStringLiteral("Zustand"),
            QStringLiteral("Portliste"),
            QStringLiteral("Name unter /dev/serial/by-id"),
            QStringLiteral("Beschreibung"),
            QStringLiteral("Hersteller"),
            QStringLiteral("VID:PID"),
            QStringLiteral("Seriennummer"),
            QStringLiteral("Treiber")};
}
QString overviewRefresh() {
    return QStringLiteral("Aktualisieren");
}
QString overviewClose() {
    return QStringLiteral("Schließen");
}
QString programVersion(const QString& version) {
    return "boxtest " + version;
}
QString noPortNumber() {
    return QStringLiteral("–");
}
QString listedEntry() {
    return QStringLiteral("aufgeführt");
}
QString notListedEntry() {
    return QStringLiteral("nicht aufgeführt");
}
QString notNumberedNoSystemPorts() {
    return QStringLiteral("ohne Nummer: nur die mit --port genannten Geräte "
                          "(--no-system-ports)");
}
QString notNumberedCameLater() {
    return QStringLiteral("ohne Nummer: nach dem Programmstart hinzugekommen, erst nach einem "
                          "Neustart in der Liste");
}
QString notNumberedUnknownKind() {
    return QStringLiteral("ohne Nummer: eine Geräteart, die die Portliste nicht aufnimmt");
}
QString pseudoTerminal() {
    return QStringLiteral("Pseudo-Terminal");
}
QString usbIds(int vendorId, int productId) {
    auto hex = [](int id) {
        return id < 0 ? QStringLiteral("?") : QStringLiteral("%1").arg(id, 4, 16, QChar('0'));
    };
    if (vendorId < 0 && productId < 0) return {};
    return hex(vendorId) + ":" + hex(productId);
}
QString detailLine(const QString& label, const QString& value) {
    return label + ": " + value;
}

Message portGone(int port) {
    return {"Com" + number(port) + " ist nicht mehr verfügbar!" + CR +
                " Bitte schließen Sie die Box wieder an!",
            Message::Critical, portTitle(port)};
}
Message reopenFailed(int port, int error) {
    return {"Fehler Nr." + number(error) + " ist beim Öffnen" + " von ComPort" + number(port) +
                " aufgetreten!   ",
            Message::Critical, portTitle(port)};
}
Message stepKeepsFailing(int port, int error) {
    return {"Fehler Nr." + number(error) + " an ComPort" + number(port) +
                " besteht auch nach dem erneuten Öffnen!   ",
            Message::Critical, portTitle(port)};
}

QString copyEntry() {
    return QStringLiteral("Kopieren");
}
QString clearEntry() {
    return QStringLiteral("Empfangspuffer löschen");
}
QString saveAsEntry() {
    return QStringLiteral("Speichern unter …");
}
QString saveTitle() {
    return QStringLiteral("Empfangspuffer speichern unter");
}
QString saveFilter() {
    return QStringLiteral("Textdatei, UTF-8 (*.txt);;Alle Dateien (*)");
}
QString proposedFileName() {
    return QStringLiteral("Empfangspuffer.txt");
}
Message saveFailed(const QString& path, const QString& reason) {
    return {QStringLiteral("Der Empfangspuffer konnte nicht gespeichert werden:") + CR + path + CR +
                CR + reason,
            Message::Critical, QStringLiteral("Speichern unter")};
}
Message overwriteInPlace(const QString& path, const QString& why) {
    const QString head =
        why.isEmpty() ? QStringLiteral("In diesem Ordner kann keine neue Datei angelegt werden:")
                      : why;
    return {head + CR + path + CR + CR +
                "Die Datei lässt sich nur an Ort und Stelle überschreiben. Bricht das Programm "
                "dabei ab (Absturz, Stromausfall), bleibt sie halb neu, halb alt zurück." +
                CR + CR + "Trotzdem überschreiben?",
            Message::YesNo | Message::Exclamation | Message::DefaultButton2,
            QStringLiteral("Speichern unter")};
}

QString notARegularFile() {
    return QStringLiteral("Das ist keine gewöhnliche Datei (sondern z. B. eine benannte Pipe oder "
                          "ein Gerät); sie wird nicht ersetzt.");
}
QString notRestored(const QString& reason) {
    return reason + CR + "Der alte Inhalt der Datei ließ sich nicht wiederherstellen.";
}

QString foreignLink(const QString& link, const QString& owner, const QString& folder) {
    return QStringLiteral("„%1“ ist ein symbolischer Link, der Benutzer %2 gehört, in einem "
                          "Ordner, in dem jeder Dateien anlegen darf (%3): Ihm wird nicht "
                          "gefolgt, denn über ihn ließe sich eine fremde Datei überschreiben.")
        .arg(link, owner, folder);
}
QString ownerNotKept(const QString& owner, const QString& group) {
    return QStringLiteral("Die Datei gehört Benutzer %1 und Gruppe %2; eine neue Datei an ihrer "
                          "Stelle gehörte nicht mehr ihnen: Sie wird nicht ersetzt.")
        .arg(owner, group);
}

QString logStarted() {
    return QStringLiteral("-- boxtest gestartet");
}
QString logEnded() {
    return QStringLiteral("-- boxtest beendet");
}
QString logPortOpened(int port, const QString& device) {
    return "-- Com" + number(port) + " geöffnet: " + device;
}
QString logPortOpenBefore(int port, const QString& device) {
    return "-- Com" + number(port) + " ist geöffnet: " + device;
}
QString logRecordingStarted() {
    return QStringLiteral("-- Mitschnitt begonnen");
}
QString logRecordingStopped() {
    return QStringLiteral("-- Mitschnitt beendet");
}
QString logPortClosed(int port) {
    return "-- Com" + number(port) + " geschlossen";
}
QString logLineFailed(int port) {
    return "-- Com" + number(port) + ": Leitung unterbrochen oder Gerät entfernt";
}
Message logWriteFailed(const QString& path, const QString& reason) {
    return {QStringLiteral("Das Protokoll kann nicht weiter geschrieben werden:") + CR + path + CR +
                CR + reason + CR + CR + "Es wird nichts mehr protokolliert.",
            Message::Exclamation, QStringLiteral("Protokoll")};
}
QString readerStalled() {
    return QStringLiteral("Wer am anderen Ende liest, nimmt nichts mehr an");
}
QString readerTooSlow() {
    return QStringLiteral(
        "Wer am anderen Ende liest, nimmt die Zeilen langsamer an, als sie kommen");
}

QString recordEntry() {
    return QStringLiteral("Mitschnitt in Datei …");
}
QString recordTitle() {
    return QStringLiteral("Mitschnitt in Datei");
}
QString recordFilter() {
    return QStringLiteral("Mitschnitt (*.log);;Alle Dateien (*)");
}
QString proposedRecordName() {
    return QStringLiteral("boxtest-Mitschnitt.log");
}
Message recordingFailed(const QString& path, const QString& reason) {
    return {QStringLiteral("Der Mitschnitt kann nicht geschrieben werden:") + CR + path + CR + CR +
                reason,
            Message::Critical, recordTitle()};
}
Message recordingWriteFailed(const QString& path, const QString& reason) {
    return {QStringLiteral("Der Mitschnitt kann nicht weiter geschrieben werden:") + CR + path +
                CR + CR + reason + CR + CR + "Es wird nichts mehr mitgeschnitten.",
            Message::Exclamation, recordTitle()};
}

Message noBoxFound() {
    return {QStringLiteral("Es wurde keine Box gefunden!"), Message::Exclamation,
            QStringLiteral("Box Suche")};
}
Message portMissing(int port) {
    return {"ComPort" + number(port) + " ist nicht vorhanden!" + CR + CR +
                "Bitte schließen Sie erst die Box an den PC an!   ",
            Message::Exclamation, portTitle(port)};
}
Message portHeld(int port) {
    return {"ComPort" + number(port) + " ist bereits geöffnet!" + CR + CR +
                "Bitte schließen Sie das Programm," + " welches auf Com" + number(port) +
                " zugreift!   ",
            Message::Exclamation, portTitle(port)};
}
Message openFailed(int port, int error) {
    return {"Es ist Fehler Nr." + number(error) + " beim Öffnen" + " von ComPort" + number(port) +
                " aufgetreten!   ",
            Message::Critical, portTitle(port)};
}
Message portHeldInSearch(int port) {
    return {"ComPort" + number(port) + " ist bereits geöffnet!" + CR + CR + "Wenn die Box an Com" +
                number(port) + " angeschlossen ist," + " schließen" + CR +
                "Sie jetzt das Programm, welches auf Com" + number(port) + " zugreift!   ",
            Message::AbortRetryIgnore | Message::Information | Message::DefaultButton3,
            portTitle(port)};
}
Message portVanishedInSearch(int port) {
    return {"ComPort" + number(port) + " ist nicht mehr vorhanden!" + CR + CR +
                "Bitte schließen Sie erst die Box an den PC an" + CR +
                "und aktualisieren Sie anschließend die ComPort-Liste!   ",
            Message::Exclamation, portTitle(port)};
}
Message openFailedInSearch(int port, int error) {
    return reopenFailed(port, error); // the same words as the recovery's
}

QString searching() {
    return QStringLiteral("Box wird gesucht!");
}
QString testingFormat() {
    return QStringLiteral("Das Format der Box wird getestet, bitte warten!");
}
QString connectedStatus(const QString& ident, int port, const QString& format) {
    return ident + " an Com" + number(port) + " gefunden, Format: " + format;
}
QString attemptFailed() {
    return QStringLiteral("Überprüfen Sie, ob die Box angeschlossen und eingeschaltet ist"
                          " und schließen Sie andere Progamme, die auf die Schnittstelle "
                          "zugreifen! Anschließend versuchen Sie es erneut.");
}
QString disconnectedStatus() {
    return QStringLiteral("Verbindung zur Box ist beendet!");
}
QString boxBackStatus() {
    return QStringLiteral("Box wieder da – neu verbinden");
}
QString disconnectCaption() {
    return QStringLiteral("Verbindung zur Box beenden!");
}
QString reconnectCaption() {
    return QStringLiteral("Verbindung zur Box herstellen!");
}

QString firmwareCaption() {
    return QStringLiteral("Firmwareversion der Box:");
}
QString channel1Caption() {
    return QStringLiteral("Messmittel an Kanal 1:");
}
QString channel5Caption() {
    return QStringLiteral("Messmittel an Kanal 5:");
}
QString zelkChannel1Caption() {
    return QStringLiteral("Mitutoyo-Messmittel an Kanal 1:");
}
QString zelkChannel5Caption() {
    return QStringLiteral("Standard Opto an Kanal 5:");
}

QString wrongInput() {
    return QStringLiteral("Falsche Eingabe");
}
QString makerUnknown() {
    return QStringLiteral("Messmittel nicht bekannt");
}
QString deviceTimedOut() {
    return QStringLiteral("Time Out, Gerät fehlt");
}

QString noReply() {
    return QStringLiteral("keine Antwort");
}
QString noNumber() {
    return QStringLiteral("keine Zahl");
}
QString lateReply() {
    return QStringLiteral("verspätete Antwort");
}
QString noChannels() {
    return QStringLiteral("Keine Kanäle angegeben: z. B. 1-8 oder 1,3,5");
}
QString noBoxToAsk() {
    return QStringLiteral("Keine Box verbunden, deren Kanäle sich abfragen lassen");
}
QString channelListUnreadable(const QString& at) {
    return "Kanäle nicht lesbar ab „" + at +
           "“: erlaubt sind Kanalnummern und Bereiche, mit Kommas getrennt, z. B. 1-8 "
           "oder 1,3,5";
}
QString channelOutOfRange(const QString& channel, int highest) {
    return "Kanal " + channel + " gibt es bei dieser Box nicht: erlaubt sind 1 bis " +
           QString::number(highest);
}
QString channelRangeBackwards(const QString& from, const QString& to) {
    return "Bereich " + from + "-" + to + ": der erste Kanal muss der kleinere sein, also " + to +
           "-" + from;
}
QString limitsReversed() {
    return QStringLiteral("Die untere Grenze liegt über der oberen");
}
QString notANumber(const QString& typed) {
    return "„" + typed +
           "“ ist keine Zahl: Ziffern mit höchstens einem Dezimalkomma oder -punkt, ohne "
           "Tausendertrennzeichen und Exponent, z. B. 14,344, 14.344 oder -0,5";
}
QStringList csvColumns() {
    return {QStringLiteral("Zeit"),  QStringLiteral("Kanal"),   QStringLiteral("Antwort"),
            QStringLiteral("Wert"),  QStringLiteral("Einheit"), QStringLiteral("Bewertung"),
            QStringLiteral("Fehler")};
}
QString csvInside() {
    return QStringLiteral("i.O.");
}
QString csvOutside() {
    return QStringLiteral("n.i.O.");
}

QString notComputable() {
    return QStringLiteral("nicht berechenbar: die Werte liegen zu weit auseinander");
}
QString noSpread() {
    return QStringLiteral("keine Streuung: alle Werte gleich");
}
QString limitsNeedReadings(int least) {
    return QStringLiteral("Eingriffsgrenzen erst ab %1 Messwerten").arg(least);
}
QString limitsNeedSubgroup(int subgroupSize) {
    return QStringLiteral("Eingriffsgrenzen erst ab einer vollständigen Stichprobe "
                          "zu je %1 Teilen")
        .arg(subgroupSize);
}
QString subgroupPending(qint64 readings, int subgroupSize) {
    return QStringLiteral("Die letzte Stichprobe hat erst %1 von %2 Teilen; sie zählt, "
                          "sobald sie vollständig ist")
        .arg(readings)
        .arg(subgroupSize);
}
QString subgroupSizeInvalid(int least, int most) {
    return QStringLiteral("Der Stichprobenumfang ist 1 (Einzelwerte) oder %1 bis %2")
        .arg(least)
        .arg(most);
}
QString capabilityNeedsLimits() {
    return QStringLiteral("ohne Toleranzgrenzen");
}
QString capabilityNeedsBothLimits() {
    return QStringLiteral("nur mit beiden Toleranzgrenzen");
}
QString capabilityNeedsReadings(qint64 least, qint64 have) {
    return QStringLiteral("erst ab %1 Messwerten (bisher %2)").arg(least).arg(have);
}
QString capabilityNeedsSubgroups(qint64 least, int subgroupSize, qint64 have) {
    return QStringLiteral("erst ab %1 Stichproben zu je %2 Teilen (bisher %3)")
        .arg(least)
        .arg(subgroupSize)
        .arg(have);
}
QString runRule(int rule) {
    switch (rule) {
    case 1:
        return QStringLiteral("Punkt außerhalb der Eingriffsgrenzen");
    case 2:
        return QStringLiteral("9 Punkte in Folge auf einer Seite der Mittellinie");
    case 3:
        return QStringLiteral("6 Punkte in Folge steigend oder fallend");
    case 4:
        return QStringLiteral("14 Punkte in Folge abwechselnd steigend und fallend");
    }
    return QStringLiteral("Regel %1").arg(rule);
}
QString gaugeStudyNeedsTolerance() {
    return QStringLiteral("Die Toleranz muss größer als 0 sein");
}
QString gaugeStudyNeedsReadings(qint64 least, qint64 have) {
    return QStringLiteral("erst ab %1 Messungen (bisher %2)").arg(least).arg(have);
}
QString gaugeStudyNoScatter() {
    return QStringLiteral("Alle Messwerte sind gleich: ohne Streuung gibt es kein Cg und "
                          "Cgk. Ist die Auflösung des Messmittels fein genug?");
}
QString scaleNeedsNominal() {
    return QStringLiteral("mit nur einer Grenze erst mit Nennmaß");
}
QString nominalOutsideLimits() {
    return QStringLiteral("Das Nennmaß liegt außerhalb der Grenzen");
}
QString noTolerance() {
    return QStringLiteral("Die Toleranz ist 0");
}

QString measureEntry() {
    return QStringLiteral("Messwerte …");
}
QString measureTitle() {
    return QStringLiteral("Messwerte");
}
QString channelsLabel() {
    return QStringLiteral("Kanäle:");
}
QString channelsHint() {
    return QStringLiteral("Die abzufragenden Kanäle, z. B. 1-8 oder 1,3,5; leer: nur mithören");
}
QString intervalLabel() {
    return QStringLiteral("Intervall:");
}
QString intervalHint() {
    return QStringLiteral("Abstand der Abfragerunden; 0 s: so schnell, wie die Box antwortet");
}
QString makerLabel() {
    return QStringLiteral("Firmennr.:");
}
QString makerHint() {
    return QStringLiteral("Firmennummer der Messmittel, mit der eine Zelk-Box gefragt wird");
}
QString measureCaption() {
    return QStringLiteral("Messen");
}
QString haltCaption() {
    return QStringLiteral("Anhalten");
}
QString listenCaption() {
    return QStringLiteral("Mithören");
}
QString listenHint() {
    return QStringLiteral("Auch Messwerte zählen, die die Box von sich aus sendet (Fußtaster, "
                          "Dauerbetrieb)");
}
QString resetStatisticsCaption() {
    return QStringLiteral("Statistik zurücksetzen");
}
QString saveReadingsCaption() {
    return QStringLiteral("Messwerte speichern unter …");
}
QString recordCsvCaption() {
    return QStringLiteral("Aufzeichnen in CSV …");
}
QString wholeRunCaption() {
    return QStringLiteral("Ganzer Verlauf");
}
QString chartHint() {
    return QStringLiteral("Ziehen: Ausschnitt vergrößern; Mausrad: zoomen; mittlere Taste oder "
                          "Pfeiltasten: verschieben; Doppelklick: ganzer Verlauf");
}
QStringList measureColumns() {
    return {QStringLiteral("Kanal"),         QStringLiteral("letzter Wert"),
            QStringLiteral("Einheit"),       QStringLiteral("Anzahl"),
            QStringLiteral("Fehler"),        QStringLiteral("Min"),
            QStringLiteral("Max"),           QStringLiteral("Mittelwert"),
            QStringLiteral("Standardabw."),  QStringLiteral("Spannweite"),
            QStringLiteral("untere Grenze"), QStringLiteral("obere Grenze"),
            QStringLiteral("Cpk"),           QStringLiteral("Status")};
}
QString unknownChannel() {
    return QStringLiteral("?");
}
QString noLimitsStatus() {
    return QStringLiteral("ohne Grenzen");
}
QString notConnectedNotice() {
    return QStringLiteral("Keine Box verbunden: Messen geht erst, wenn im Hauptfenster eine Box "
                          "verbunden ist.");
}
QString measuringNotice(qint64 readings) {
    return "Es wird gemessen: " + QString::number(readings) + " Messwerte";
}
QString stoppedNotice(qint64 readings) {
    return QString::number(readings) + " Messwerte";
}
QString droppedNotice(qint64 dropped) {
    return "; die ältesten " + QString::number(dropped) +
           " sind nicht mehr gespeichert (Speichergrenze)";
}
QString timeAxis() {
    return QStringLiteral("Zeit");
}
QString valueAxis() {
    return QStringLiteral("Wert");
}
QString chartChannel(const QString& channel) {
    return "Kanal " + channel;
}
QString lowerLimitSeries(const QString& channel) {
    return "untere Grenze " + channel;
}
QString upperLimitSeries(const QString& channel) {
    return "obere Grenze " + channel;
}
QString saveReadingsTitle() {
    return QStringLiteral("Messwerte speichern unter");
}
QString csvFilter() {
    return QStringLiteral("CSV für Tabellenkalkulation (*.csv);;Alle Dateien (*)");
}
QString proposedReadingsName() {
    return QStringLiteral("Messwerte.csv");
}
QString csvRecordTitle() {
    return QStringLiteral("Aufzeichnen in CSV");
}
QString proposedCsvRecordName() {
    return QStringLiteral("Messwerte-Aufzeichnung.csv");
}
Message readingsSaveFailed(const QString& path, const QString& reason) {
    return {QStringLiteral("Die Messwerte konnten nicht gespeichert werden:") + CR + path + CR +
                CR + reason,
            Message::Critical, saveReadingsTitle()};
}
Message csvRecordingFailed(const QString& path, const QString& reason) {
    return {QStringLiteral("Die Aufzeichnung kann nicht geschrieben werden:") + CR + path + CR +
                CR + reason,
            Message::Critical, csvRecordTitle()};
}
Message csvRecordingWriteFailed(const QString& path, const QString& reason) {
    return {QStringLiteral("Die Aufzeichnung kann nicht weiter geschrieben werden:") + CR + path +
                CR + CR + reason + CR + CR + "Es wird nichts mehr aufgezeichnet.",
            Message::Exclamation, csvRecordTitle()};
}

} // namespace texts
