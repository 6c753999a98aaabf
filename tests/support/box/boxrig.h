#pragma once

#include "box/boxlogic.h"
#include "link/formstate.h"
#include "tests/support/box/recordingview.h"
#include "tests/support/link/boxport.h"

// The box logic wired as the window wires it, on a port with simulated boxes, reporting into a
// record, with the state the window's start-up leaves.
struct BoxRig {
    BoxPort port;
    FakePortDirectory directory;
    TurnClock clock;
    ConnectionRecord record;
    RecordingMessages messages{record};
    RecordingCommandsView view{record};
    RecordingPortList ports{port, directory, messages};
    FormState state;
    BoxLogic box{state, {port, directory, messages, clock}, {view, view, ports, view, view}};

    BoxRig() {
        state.setStartUpValues();
        QObject::connect(&box.connection(), &Connection::changed,
                         [this](const ConnectionState& s) { record.reported(s); });
    }
    // What the window shows of the connection now.
    const ConnectionState& shown() const { return box.connection().state(); }
    // A box of the kind on a port that opens.
    BoxModel& plug(int number, BoxModel::Kind kind) {
        port.openErrors[number] = 0;
        BoxModel& model = port.boxes[number];
        model.kind = kind;
        return model;
    }
    // Chooses the entry and clicks Verbinden; the click returns when the attempt is over.
    void connectVia(const QString& entry) {
        ports.port = entry;
        record.lines.clear();
        record.states.clear();
        box.connector().Verbinden_Click();
    }
};
