#include "texts/clitexts.h"

#include "texts/texts.h"

#include <QLocale>
#include <csignal>

namespace texts {

Reason Reason::named(const QString& name) const {
    return {name + ": " + json, name + ": " + text};
}

Reason Reason::then(const Reason& more) const {
    return {json + "; " + more.json, text + "; " + more.text};
}

QString decimal(double value, char format, int precision) {
    return QString::number(value, format, precision).replace(u'.', u',');
}

namespace cli {
QString usage(const QString& program, const QString& synopsis) {
    return "Aufruf: " + program + ' ' +
           (synopsis.isEmpty() ? QStringLiteral("[Optionen]") : synopsis);
}
QString optionsHeading() {
    return QStringLiteral("Optionen:");
}
QString helpOption() {
    return QStringLiteral("Diese Hilfe zeigen und beenden.");
}
QString versionOption() {
    return QStringLiteral("Die Version zeigen und beenden.");
}
QString portOption() {
    return QStringLiteral(
        "Das serielle Gerät PATH als nächste Portnummer verwenden (wiederholbar), etwa einen "
        "Adapter mit ungewöhnlichem Namen oder ein Pseudo-Terminal; oder eine Schnittstelle "
        "hinter dem Netz: rfc2217://HOST:PORT (ein Geräteserver, der RFC 2217 spricht, etwa "
        "ser2net) oder socket://HOST:PORT (ein roher TCP-Port).");
}
QString noSystemPortsOption() {
    return QStringLiteral("Nur die mit --port angegebenen Geräte aufführen.");
}
QString logOption() {
    return QStringLiteral("Jedes gesendete und empfangene Byte an FILE anhängen, eine Zeile je "
                          "Schreiben oder Lesen, mit der Uhrzeit.");
}
QString portsExplained() {
    return QStringLiteral(
        "Port N („Com N“) ist das N-te Gerät: zuerst die mit --port angegebenen, in ihrer\n"
        "Reihenfolge, dann die seriellen Geräte des Systems (/dev/ttyS*, /dev/ttyUSB*,\n"
        "/dev/ttyACM*, ...) nach Art und Nummer; unter Windows COM1, COM2, ... (ohne --port ist\n"
        "Port N COMN). Eine Schnittstelle hinter dem Netz, rfc2217://HOST:PORT oder\n"
        "socket://HOST:PORT, verbindet sich beim Öffnen, innerhalb von 3 Sekunden, und trennt\n"
        "sich beim Schließen.");
}
QString boxtestDescription() {
    return QStringLiteral(
        "Testprogramm für eine Messmittel-Schnittstellenbox an einer RS232-Schnittstelle.");
}

QString unknownOptions(const QStringList& names) {
    return names.size() == 1 ? "Unbekannte Option \"" + names.first() + "\"."
                             : "Unbekannte Optionen: \"" + names.join("\", \"") + "\".";
}
QString missingValue(const QString& option) {
    return "Nach \"" + option + "\" fehlt ein Wert.";
}
QString unexpectedValue(const QString& option) {
    return "\"" + option + "\" nimmt keinen Wert.";
}
QString unknownArgument(const QString& argument) {
    return "Unbekanntes Argument: " + argument;
}
QString logOnce() {
    return QStringLiteral("--log nennt eine Datei, und nur einmal.");
}
QString notAnAddress(const QString& port) {
    return QStringLiteral(
               "--port \"%1\": keine Adresse einer Schnittstelle hinter dem Netz.\n"
               "Schreiben Sie rfc2217://HOST:PORT für einen Geräteserver, der RFC 2217 spricht\n"
               "(der telnet(rfc2217)-Accepter von ser2net, die meisten RS232-Ethernet-Wandler),\n"
               "oder socket://HOST:PORT für einen rohen TCP-Port, dessen Leitung der Server auf\n"
               "9600 8N1 stellt. PORT ist 1 bis 65535, eine IPv6-Adresse steht in eckigen\n"
               "Klammern. Zum Beispiel: --port rfc2217://192.168.1.20:4001")
        .arg(port);
}

namespace {
QString bytesShown() {
    return QStringLiteral("(Bytes, die kein Zeichen sind oder keines, das sich drucken lässt, "
                          "stehen als \\xNN, Steuerzeichen als <1B>.)\n");
}
QString pathInvalid() {
    return QStringLiteral("der Pfad ist in der Kodierung des Systems ungültig, er lässt sich "
                          "also nicht öffnen.\n");
}
} // namespace

QString undecodableDevice(const QString& head, const QString& program) {
    return head + pathInvalid() + bytesShown() +
           QStringLiteral("Geben Sie das Gerät stattdessen über einen Link mit gültigem Namen "
                          "an, z. B.\n"
                          "  ln -s <dieser Pfad> /tmp/boxport\n"
                          "  %1 --port /tmp/boxport\n")
               .arg(program);
}
QString undecodableFile(const QString& head) {
    return head + pathInvalid() + bytesShown() +
           "Geben Sie stattdessen eine Datei mit gültigem Namen an.\n";
}
QString undecodableText(const QString& head) {
    return head +
           "der Text ist in der Kodierung des Systems ungültig, er lässt sich also nicht wie "
           "angegeben senden.\n" +
           bytesShown();
}

QString logOpenFailed(const QString& program, const QString& path, const QString& reason) {
    return program + ": " + check::logOpenFailed(path, reason).text + '\n';
}
QString logWriteFailed(const QString& program, const QString& path, const QString& reason) {
    return program + ": " + check::logWriteFailed(path, reason).text + '\n';
}
QString recordingWriteFailed(const QString& path, const QString& reason) {
    return QStringLiteral("boxtest: der Mitschnitt nach \"%1\" („Mitschnitt in Datei“): "
                          "Schreiben fehlgeschlagen, es wird nichts mehr mitgeschnitten: %2\n")
        .arg(path, reason);
}
QString displayUnreachable(const QString& display, const QString& wayland, const QString& reason) {
    const QString unset = QStringLiteral("(nicht gesetzt)");
    return QStringLiteral("boxtest: das Fenster lässt sich nicht zeigen, keine Anzeige ist "
                          "erreichbar (DISPLAY=%1, WAYLAND_DISPLAY=%2).\n"
                          "Starten Sie boxtest in einer Desktop-Sitzung, oder nennen Sie seine "
                          "Anzeige in DISPLAY.\n"
                          "%3")
        .arg(display.isEmpty() ? unset : display, wayland.isEmpty() ? unset : wayland,
             reason.isEmpty() ? QString() : QStringLiteral("Qt meldet: %1\n").arg(reason));
}
} // namespace cli

namespace check {
QString description() {
    return QStringLiteral(
        "Prüft eine Messmittel-Schnittstellenbox an einer RS232-Schnittstelle ohne Fenster, mit\n"
        "demselben Code wie boxtest: verbindet wie „Box verbinden!“ mit „Com N“ gewählt\n"
        "(--com N), oder durchsucht jede aufgeführte Schnittstelle wie „Box suchen!“\n"
        "(--search); drückt dann die drei Beispiel-Knöpfe, macht jeden Austausch von --send\n"
        "und --compose in der angegebenen Reihenfolge und fragt die Kanäle von --measure ab.\n"
        "Meldungen gehen auf stderr, je eine Zeile, beantwortet mit ihrem voreingestellten\n"
        "Knopf; das Ergebnis geht auf stdout.\n\n"
        "Exit-Status: 0 bestanden; 1 die Box hat versagt (keine Box hat geantwortet, ein\n"
        "Schritt bekam keine Antwort, eine Fehlerantwort oder eine verspätete, ein Wert lag\n"
        "außerhalb seiner Grenzen, eine Erwartung wurde nicht erfüllt); 2 eine falsche\n"
        "Befehlszeile; 3 nicht geprüft (die Schnittstelle fehlt, ist von einem anderen Programm\n"
        "belegt oder ging während der Prüfung verloren, eine Datei von --log, --csv oder\n"
        "--junit ließ sich nicht schreiben, ein Signal hat die Prüfung beendet).");
}
QString comOption() {
    return QStringLiteral("Mit Port N („Com N“) verbinden.");
}
QString searchOption() {
    return QStringLiteral("Jede aufgeführte Schnittstelle nach einer Box durchsuchen.");
}
QString examplesOption() {
    return QStringLiteral("Nur diese Beispiel-Knöpfe drücken, etwa 1,3 (eine Prüfbox ohne "
                          "Messmittel an Kanal 1).");
}
QString noExamplesOption() {
    return QStringLiteral("Keinen der Beispiel-Knöpfe drücken.");
}
QString sendOption() {
    return QStringLiteral("Nach den Beispielen TEXT und ein CR senden, wie die Sendezeile es "
                          "tut, und die Antwort unverändert zeigen (wiederholbar).");
}
QString composeOption() {
    return QStringLiteral(
        "Nach den Beispielen einer Zelk-Box das Kommando senden, das „Zelk-Kommando“ aus Kanal, "
        "Herstellernummer und Anzahl der Messungen baut, mit „,fuss“ den Fußschalter ein; die "
        "Felder werden wie im Fenster bereinigt (wiederholbar).");
}
QString expectOption() {
    return QStringLiteral("Nach --send, --compose oder --measure: sein Schritt besteht nur, "
                          "wenn die Antwort als Ganzes zum regulären Ausdruck passt (auch ein "
                          "Fehlercode, zu dem er passt).");
}
QString measureOption() {
    return QStringLiteral("Nach den anderen Schritten jeden dieser Kanäle nach einem Messwert "
                          "fragen (1-8, 1,3,5), jeden Messwert als einen Schritt.");
}
QString countOption() {
    return QStringLiteral("Messwerte je Kanal von --measure (Vorgabe 1).");
}
QString intervalOption() {
    return QStringLiteral("Sekunden vom Beginn einer Abfrage der Kanäle bis zur nächsten "
                          "(Vorgabe 0: so schnell die Box antwortet).");
}
QString makerOption() {
    return QStringLiteral("Die Herstellernummer, mit der --measure eine Zelk-Box fragt "
                          "(Vorgabe 1).");
}
QString limitsOption() {
    return QStringLiteral(
        "Ein Messwert von CHANNEL außerhalb LOW..HIGH lässt seinen Schritt durchfallen, in "
        "jedem Schritt, dessen Antwort ein Messwert dieses Kanals ist (eine Seite darf leer "
        "sein; wiederholbar).");
}
QString repeatOption() {
    return QStringLiteral("Die Schritte nach dem Verbinden N-mal machen.");
}
QString stopOnFailOption() {
    return QStringLiteral("Beim ersten Schritt aufhören, der durchfällt.");
}
QString timeoutOption() {
    return QStringLiteral("Sekunden, die jeder Schritt auf seine Antwort wartet, statt der 3 "
                          "Sekunden der Knöpfe (das Verbinden behält seine eigenen "
                          "Wartezeiten).");
}
QString waitPortOption() {
    return QStringLiteral("Einen Port von --com, der fehlt oder von einem anderen Programm "
                          "belegt ist, immer wieder versuchen, bis er sich öffnet, höchstens "
                          "SECONDS lang.");
}
QString reconnectOption() {
    return QStringLiteral(
        "Auf eine während der Prüfung verlorene Schnittstelle bis zu SECONDS warten: ist ihr "
        "Gerät wieder da (unter demselben Pfad, oder derselbe USB-Adapter unter einem anderen), "
        "verbindet die Prüfung neu und macht mit den Schritten weiter, die noch offen sind.");
}
QString jsonOption() {
    return QStringLiteral("Das Ergebnis als ein JSON-Objekt schreiben.");
}
QString junitOption() {
    return QStringLiteral("Das Ergebnis als JUnit-XML in FILE schreiben.");
}
QString csvOption() {
    return QStringLiteral("Jeden Messwert als CSV-Zeile an FILE anhängen.");
}
QString propertyOption() {
    return QStringLiteral("Eine Einstellung der Prüfung in den Berichten nennen, etwa "
                          "serial=A123 (wiederholbar).");
}
QString progressOption() {
    return QStringLiteral("Eine Zeile auf stderr, sobald ein Schritt endet (die Vorgabe, wenn "
                          "stderr ein Terminal ist).");
}
QString noProgressOption() {
    return QStringLiteral("Keine Zeile auf stderr, wenn ein Schritt endet.");
}

QString mistake(const QString& program, const QString& what) {
    return program + ": " + what + "\n„" + program + " --help“ sagt mehr.\n";
}
QString comOrSearch() {
    return eitherOr(QStringLiteral("--com N"), QStringLiteral("--search"));
}
QString eitherOr(const QString& option, const QString& other) {
    return "Entweder " + option + " oder " + other + " angeben.";
}
QString givenOnce(const QString& option) {
    return option + " nur einmal angeben.";
}
QString comNotAPort(const QString& shown) {
    return shown + ": eine Portnummer ist eine ganze Zahl von 1 bis 32767.";
}
QString expectFirst(const QString& pattern) {
    return "--expect \"" + pattern +
           "\" gehört hinter das --send, --compose oder --measure, das es prüft.";
}
QString expectTwice(const QString& pattern, const QString& checked) {
    return "--expect \"" + pattern + "\": " + checked + " hat schon ein --expect.";
}
QString expectInvalid(const QString& pattern, const QString& error) {
    // The regular expression library says what is wrong in its own words only.
    return "--expect \"" + pattern + "\": kein regulärer Ausdruck (PCRE2: " + error + ").";
}
QString composeForm(const QString& shown) {
    return shown + ": KANAL,FNUM,ANZAHL angeben, und ,fuss für den Fußschalter, z. B. "
                   "--compose 5,179,1 oder --compose 5,179,1,fuss.";
}
QString wholeNumber(const QString& shown, int low, int high) {
    return QStringLiteral("%1: eine ganze Zahl von %2 bis %3.").arg(shown).arg(low).arg(high);
}
QString secondsRange(double low, double high, double example) {
    return QStringLiteral("Sekunden von %1 bis %2, z. B. %3")
        .arg(decimal(low), decimal(high), decimal(example));
}
QString makerRange(const QString& shown, int highest) {
    return QStringLiteral("%1: eine Herstellernummer von 1 bis %2.").arg(shown).arg(highest);
}
QString goesWithMeasure(const QString& option) {
    return option + " gehört zu --measure.";
}
QString limitsForm(const QString& shown) {
    return shown + ": CHANNEL:LOW..HIGH angeben, z. B. 5:12.30..12.40, 5:..12.40 oder 5:12.30..";
}
QString limitsChannel(const QString& shown) {
    return shown + ": ein Kanal ist eine ganze Zahl von 1 bis 99.";
}
QString limitsNeeded(const QString& shown) {
    return shown + ": eine untere Grenze, eine obere oder beide angeben.";
}
QString limitsTwice(const QString& shown, int channel) {
    return QStringLiteral("%1: Kanal %2 hat schon Grenzen.").arg(shown).arg(channel);
}
QString examplesForm(const QString& shown) {
    return shown + ": die Beispiel-Knöpfe 1, 2 und 3, jeden einmal, z. B. 1,3.";
}
QString tooManySteps(qint64 steps, qint64 most) {
    return QStringLiteral("%1 Schritte sind mehr als die %2, die eine Prüfung macht: weniger "
                          "--repeat, --count oder Kanäle.")
        .arg(steps)
        .arg(most);
}
QString waitPortWithCom() {
    return QStringLiteral("--wait-port wartet auf den Port von --com N; eine Suche nimmt die "
                          "Ports, wie sie sie findet.");
}
QString propertyForm(const QString& shown) {
    return shown + ": NAME=VALUE angeben, NAME aus Buchstaben, Ziffern, _ . und -, z. B. "
                   "serial=A123.";
}
QString propertyOwn(const QString& shown, const QString& name) {
    return shown + ": " + name + " nennen die Berichte selbst.";
}
QString propertyTwice(const QString& shown, const QString& name) {
    return shown + ": " + name + " nur einmal angeben.";
}
QString takesFile(const QString& option) {
    return option + " braucht eine Datei.";
}

Reason logOpenFailed(const QString& path, const QString& reason) {
    return {QStringLiteral("--log \"%1\": nothing can be logged there: %2").arg(path, reason),
            QStringLiteral("--log \"%1\": dort lässt sich nichts protokollieren: %2")
                .arg(path, reason)};
}
Reason logWriteFailed(const QString& path, const QString& reason) {
    return {QStringLiteral("--log \"%1\": writing failed, nothing more is logged: %2")
                .arg(path, reason),
            QStringLiteral("--log \"%1\": Schreiben fehlgeschlagen, es wird nichts mehr "
                           "protokolliert: %2")
                .arg(path, reason)};
}
Reason fileOpenFailed(const QString& option, const QString& path, const QString& reason) {
    return {QStringLiteral("%1 \"%2\": the file cannot be written: %3").arg(option, path, reason),
            QStringLiteral("%1 \"%2\": die Datei lässt sich nicht schreiben: %3")
                .arg(option, path, reason)};
}
Reason fileWriteFailed(const QString& option, const QString& path, const QString& reason) {
    return {QStringLiteral("%1 \"%2\": writing failed, nothing more is written: %3")
                .arg(option, path, reason),
            QStringLiteral("%1 \"%2\": Schreiben fehlgeschlagen, es wird nichts mehr "
                           "geschrieben: %3")
                .arg(option, path, reason)};
}

Reason noReply() {
    return {QStringLiteral("no reply"), texts::noReply()};
}
Reason portLost() {
    return {QStringLiteral("the port was lost"), QStringLiteral("Schnittstelle verloren")};
}
Reason interrupted() {
    return {QStringLiteral("interrupted"), QStringLiteral("abgebrochen")};
}
Reason interruptedBySignal(int signal, const QString& systemName) {
    QString name;
    switch (signal) {
    case SIGTERM:
        name = QStringLiteral("SIGTERM");
        break;
    case SIGINT:
        name = QStringLiteral("SIGINT");
        break;
#ifdef SIGHUP
    case SIGHUP:
        name = QStringLiteral("SIGHUP");
        break;
#endif
    default:
        break;
    }
    return {QStringLiteral("interrupted by signal %1 (%2)").arg(signal).arg(systemName),
            name.isEmpty()
                ? QStringLiteral("abgebrochen durch Signal %1").arg(signal)
                : QStringLiteral("abgebrochen durch Signal %1 (%2)").arg(signal).arg(name)};
}
Reason expectNotMet(const QString& pattern) {
    return {"the reply does not match --expect \"" + pattern + '"',
            "die Antwort passt nicht zu --expect „" + pattern + "“"};
}
Reason outsideLimits(double value, std::optional<double> lower, std::optional<double> upper,
                     int channel) {
    // Limits as --limits takes them: "12.3..13", "..13", "12.3..".
    const auto limits = [&](const auto& number) {
        return (lower ? number(*lower) : QString()) + ".." + (upper ? number(*upper) : QString());
    };
    const auto point = [](double v) { return QString::number(v, 'g', 12); };
    const auto comma = [](double v) { return decimal(v); };
    return {QStringLiteral("%1 is outside the limits %2 of channel %3")
                .arg(point(value), limits(point))
                .arg(channel),
            QStringLiteral("%1 liegt außerhalb der Grenzen %2 von Kanal %3")
                .arg(comma(value), limits(comma))
                .arg(channel)};
}
Reason lateReply(const QString& came) {
    return {"late reply: \"" + came + '"', texts::lateReply() + ": „" + came + "“"};
}
Reason portNotOpened(int port) {
    return {QStringLiteral("Com %1 could not be opened").arg(port),
            QStringLiteral("Com %1 ließ sich nicht öffnen").arg(port)};
}
Reason noBoxOnPort(int port) {
    return {QStringLiteral("no box answered on Com %1").arg(port),
            QStringLiteral("an Com %1 hat keine Box geantwortet").arg(port)};
}
Reason noBoxOnAnyPort() {
    return {QStringLiteral("no box was found on any port"),
            QStringLiteral("an keiner Schnittstelle wurde eine Box gefunden")};
}
Reason noBox() {
    return {QStringLiteral("no box"), QStringLiteral("keine Box")};
}
Reason composeNotForBox(const QString& given, int port, const QString& mode) {
    return {QStringLiteral("--compose \"%1\": the composer is there for a Zelk box only, and the "
                           "box on Com %2 is \"%3\"; nothing was sent.")
                .arg(given)
                .arg(port)
                .arg(mode),
            QStringLiteral("--compose „%1“: „Zelk-Kommando“ gibt es nur für eine Zelk-Box, und "
                           "die Box an Com %2 ist „%3“; nichts wurde gesendet.")
                .arg(given)
                .arg(port)
                .arg(mode)};
}
Reason measureNotForBox(const QString& channels, const QString& error) {
    return {"--measure \"" + channels + "\": " + error + "; nothing was asked.",
            "--measure „" + channels + "“: " + error + "; nichts wurde abgefragt."};
}
Reason notTested(const Reason& why) {
    return {"not tested: " + why.json, "nicht geprüft: " + why.text};
}
QString portSkipped(int port) {
    return QStringLiteral("Com %1 übersprungen, die Suche geht weiter").arg(port);
}

QString portLine(const QString& port) {
    return "Port:   " + port + '\n';
}
QString noPortLine() {
    return QStringLiteral("Port:   keiner mit einer Box\n");
}
QString boxLine(const QString& box) {
    return "Box:    „" + box + "“\n";
}
QString noBoxLine() {
    return QStringLiteral("Box:    keine gefunden\n");
}
QString modeLine(const QString& mode) {
    return "Modus:  " + mode + '\n';
}
QString formatLine(const QString& format) {
    return "Format: " + format + '\n';
}
QString stepLine(int number, const QString& command, const QString& reply, const QString& shown,
                 double ms, const QString& reading, const QString& verdict) {
    return QStringLiteral("Schritt %1: gesendet %2, Antwort „%3“, angezeigt „%4“, %5 ms%6: %7\n")
        .arg(number)
        .arg(command, reply, shown, decimal(ms, 'f', 1), reading, verdict);
}
QString readingPart(int channel, double value, const QString& unit) {
    return QStringLiteral(", Kanal %1: %2%3")
        .arg(channel)
        .arg(decimal(value, 'g', QLocale::FloatingPointShortest),
             unit.isEmpty() ? QString() : ' ' + unit);
}
QString passed() {
    return QStringLiteral("i.O.");
}
QString failed(const QString& why) {
    return "n.i.O. (" + why + ")";
}
QString errorLine(const QString& text) {
    return "Fehler: " + text + '\n';
}
QString gapLost(const QString& port, const QString& at) {
    return "Lücke:  " + port + " verloren um " + at;
}
QString gapNotBack(double seconds) {
    return ", nicht innerhalb von " + decimal(seconds, 'f', 1) + " s zurück\n";
}
QString gapBack(const QString& at, double seconds, bool reconnected) {
    return ", zurück um " + at + " nach " + decimal(seconds, 'f', 1) + " s, " +
           (reconnected ? QStringLiteral("wieder verbunden")
                        : QStringLiteral("nicht wieder verbunden")) +
           '\n';
}
QStringList tableColumns() {
    return {
        QStringLiteral("Kanal"),        QStringLiteral("Einheit"),    QStringLiteral("Anzahl"),
        QStringLiteral("Fehler"),       QStringLiteral("außerhalb"),  QStringLiteral("letzter"),
        QStringLiteral("Min"),          QStringLiteral("Max"),        QStringLiteral("Mittelwert"),
        QStringLiteral("Standardabw."), QStringLiteral("Spannweite"), QStringLiteral("Untergrenze"),
        QStringLiteral("Obergrenze"),   QStringLiteral("Cpk")};
}
QString resultLine(int outcome) {
    switch (outcome) {
    case 0:
        return QStringLiteral("Ergebnis: i.O.\n");
    case 1:
        return QStringLiteral("Ergebnis: n.i.O.\n");
    default:
        break;
    }
    return QStringLiteral("Ergebnis: nicht geprüft\n");
}
QString stepDetail(const QString& command, const QString& reply, const QString& shown) {
    return "gesendet " + command + ", Antwort „" + reply + "“, angezeigt „" + shown + "“";
}
QString boxDetail(const QString& box, const QString& mode, const QString& format) {
    return "Box „" + box + "“, Modus " + mode + ", Format " + format;
}
QString progressLine(qsizetype done, qsizetype total, const QString& name, const QString& verdict,
                     double ms) {
    return QStringLiteral("[%1/%2] %3: %4, %5 ms")
        .arg(done)
        .arg(total)
        .arg(name, verdict, decimal(ms, 'f', 1));
}
} // namespace check

} // namespace texts
