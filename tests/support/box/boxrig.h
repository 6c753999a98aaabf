#pragma once

#include "box/boxlogic.h"
#include "link/formstate.h"
#include "tests/support/box/recordingview.h"
#include "tests/support/link/boxport.h"

// The box logic wired as the window wires it, on a port with simulated boxes, showing into a
// recording view, with the state the window's start-up leaves.
struct BoxRig {
    BoxPort port;
    TurnClock clock;
    ViewRecord record;
    RecordingMessages messages{record};
    RecordingView view{record};
    RecordingPortList ports{port, messages, view};
    FormState state;
    BoxLogic box{state, {port, messages, clock}, {view, view, view, view, ports, view, view}};

    BoxRig() {
        state.Idle = true;
        state.ChangeEnabled = true;
        state.DisplayLines = 11;
    }
    // A box of the kind on a port that opens.
    BoxModel& plug(int number, BoxModel::Kind kind) {
        port.openErrors[number] = 0;
        BoxModel& model = port.boxes[number];
        model.kind = kind;
        return model;
    }
    // Chooses the entry and clicks Verbinden; the click returns when the attempt is over.
    void connectVia(const QString& entry) {
        view.port = entry;
        record.lines.clear();
        box.connector().Verbinden_Click();
    }
};
