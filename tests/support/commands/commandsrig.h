#pragma once

#include "commands/composer.h"
#include "commands/examples.h"
#include "commands/sendline.h"
#include "link/exchange.h"
#include "link/formstate.h"
#include "tests/support/commands/recordingcommands.h"
#include "tests/support/link/boxport.h"

// The example commands, the composer and the send line on one exchange, as the box logic wires
// them, on a port with simulated boxes, showing into a recording view, with the state the
// window's start-up leaves.
struct CommandsRig {
    BoxPort port;
    TurnClock clock;
    ViewRecord record;
    RecordingMessages messages{record};
    RecordingCommandsView view{record};
    FormState state;
    Exchange exchange{port, state, view, messages, clock};
    Examples examples{state, exchange};
    Composer composer{state, exchange, view, view};
    SendLine sendLine{state, exchange, view, view};

    CommandsRig() {
        QObject::connect(&port, &ComPort::onComm, &exchange, &Exchange::MSComm1_OnComm);
        QObject::connect(
            &examples, &Examples::resultShown, &examples,
            [this](int index, const QString& text) { view.exampleResult(index, text); });
        state.setStartUpValues();
    }
    // Port `number` open to a box of the kind, with the mode and format a connection to it
    // finds and its examples set up.
    BoxModel& connectTo(int number, BoxModel::Kind kind, QLatin1String mode, QLatin1String format) {
        port.openErrors[number] = 0;
        BoxModel& model = port.boxes[number];
        model.kind = kind;
        port.setCommPort(int16_t(number));
        port.open();
        state.BoxMode = mode;
        state.BoxFormat = format;
        examples.SetupExamples();
        return model;
    }
};
