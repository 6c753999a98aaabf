#pragma once

#include "tests/support/link/boxport.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTest>

// Connecting, searching and disconnecting as the user meets them, on a port with simulated
// boxes: one table that the box logic's, the window's and the check's tests each run on their
// own rig, each asserting what its layer adds.
struct ConnectScenario {
    QString entry = QStringLiteral("Com 1"); // chosen in the port field
    int listed = 0;                          // ports 1 to `listed` open, silent unless a box is
    QMap<int, BoxModel::Kind> boxes;         // on them; a port with a box opens too
    BoxModel::Format format = BoxModel::Format::Short;
    QString eol = QStringLiteral("\r\n");
    bool secondClick = false;    // Verbinden is clicked again while the attempt waits
    bool thenDisconnect = false; // once connected, Verbinden is clicked again

    // what comes of it
    int foundOn = 0;         // the box's port; 0: none
    QString mode;            // BoxMode afterwards
    QString boxFormat;       // BoxFormat when a box was found
    QString ident;           // BoxIdent when a box was found
    QStringList messages;    // "title: text", in order
    QMap<int, QString> sent; // what each port received
    bool zelk() const { return mode == QLatin1String("Zelk"); }
    // Verbinden names a port afterwards (a search leaves no entry chosen).
    bool portStaysChosen() const { return entry != QLatin1String("Box suchen"); }

    void plugInto(BoxPort& port) const {
        for (int n = 1; n <= listed; ++n)
            port.openErrors[n] = 0;
        for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
            port.openErrors[it.key()] = 0;
            port.boxes[it.key()].kind = it.value();
            port.boxes[it.key()].format = format;
        }
        port.eol = eol;
    }
    // What the status line says when the click is over.
    QString status() const {
        if (foundOn)
            return ident + " an Com " + QString::number(foundOn) +
                   " gefunden, Format: " + boxFormat;
        return QString::fromUtf8(
            "Überprüfen Sie, ob die Box angeschlossen und eingeschaltet ist und schließen Sie "
            "andere Progamme, die auf die Schnittstelle zugreifen! Anschließend versuchen Sie es "
            "erneut.");
    }
    QStringList captions() const {
        if (zelk())
            return {"Firmwareversion der Box:", "Mitutoyo-Messmittel an Kanal 1:",
                    "Standard Opto an Kanal 5:"};
        return {"Firmwareversion der Box:", "Messmittel an Kanal 1:", "Messmittel an Kanal 5:"};
    }
};
Q_DECLARE_METATYPE(ConnectScenario)

// The rows, in one column "scenario". withClicks: also the rows that click Verbinden a second
// time, which only a window (or its stand-in) has.
inline void addConnectScenarios(bool withClicks = true) {
    using K = BoxModel::Kind;
    const QString noBox = QStringLiteral("Box Suche: Es wurde keine Box gefunden!");
    QTest::addColumn<ConnectScenario>("scenario");
    auto row = [](const char* name, const ConnectScenario& s) { QTest::newRow(name) << s; };
    auto mux = [](K kind, BoxModel::Format format, const QString& eol, const QString& sent) {
        ConnectScenario s;
        s.boxes = {{1, kind}};
        s.format = format;
        s.eol = eol;
        s.foundOn = 1;
        s.mode = kind == K::WithoutCr ? "ohneCR" : "mitCR";
        s.boxFormat = format == BoxModel::Format::Long ? "MUX50" : "MUX10";
        s.ident = "MUX-8 V3.2";
        s.sent = {{1, sent}};
        return s;
    };
    row("without CR, short", mux(K::WithoutCr, BoxModel::Format::Short, "\r\n", "I1"));
    row("without CR, long, replies end with LF",
        mux(K::WithoutCr, BoxModel::Format::Long, "\n", "I1"));
    row("with CR, replies end with CR alone",
        mux(K::WithCr, BoxModel::Format::Short, "\r", "I\r1\r"));
    row("with CR, long", mux(K::WithCr, BoxModel::Format::Long, "\r\n", "I\r1\r"));

    ConnectScenario zelk;
    zelk.boxes = {{1, K::Zelk}};
    zelk.foundOn = 1;
    zelk.mode = zelk.boxFormat = "Zelk";
    zelk.ident = "ZELK-MUX V2.10";
    zelk.sent = {{1, "I\r1011110000001\r"}};
    row("Zelk", zelk);
    ConnectScenario disconnecting = zelk;
    disconnecting.thenDisconnect = true;
    row("disconnecting keeps the port chosen", disconnecting);

    ConnectScenario none;
    none.listed = 1;
    none.mode = "TO";
    none.messages = {noBox};
    none.sent = {{1, "I\rI\r"}}; // two identifications
    row("no box on the port", none);
    if (withClicks) {
        ConnectScenario twice = none;
        twice.secondClick = true;
        row("a second click during the attempt is ignored", twice);
    }

    ConnectScenario search;
    search.entry = "Box suchen";
    search.listed = 2;
    search.boxes = {{3, K::Zelk}, {4, K::WithCr}};
    search.foundOn = 3;
    search.mode = search.boxFormat = "Zelk";
    search.ident = "ZELK-MUX V2.10";
    search.sent = {{1, "I\rI\r"}, {2, "I\rI\r"}, {3, "I\r1011110000001\r"}, {4, ""}};
    row("a search finds the box on the third port and stops", search);
    ConnectScenario searchThenDisconnect = search;
    searchThenDisconnect.thenDisconnect = true;
    row("disconnecting after a search: no port chosen", searchThenDisconnect);

    ConnectScenario searchNone;
    searchNone.entry = "Box suchen";
    searchNone.listed = 2;
    searchNone.mode = "TO";
    searchNone.messages = {noBox};
    searchNone.sent = {{1, "I\rI\r"}, {2, "I\rI\r"}};
    row("a search without a box", searchNone);
    ConnectScenario noPorts = searchNone;
    noPorts.listed = 0;
    noPorts.sent = {};
    row("a search without a port", noPorts);
}
