#pragma once

#include "app/form1.h"
#include "app/receivedisplay.h"
#include "link/qtcomport.h"
#include "tests/support/app/windowrig.h"
#include "tests/support/link/boxsimprocess.h"

#include <QPushButton>
#include <QTest>
#include <memory>

// The window shown and connected to a simulated box on Com 1, and active again after the port
// list's popup, so that keys go to the control with the focus.
struct SimWindow : WindowRig<QtComPort> {
    std::unique_ptr<BoxSimProcess> sim;
    QString sentBefore; // what the box received while connecting

    explicit SimWindow(const QStringList& args)
        : SimWindow(std::make_unique<BoxSimProcess>(args)) {}
    explicit SimWindow(std::unique_ptr<BoxSimProcess> box)
        : WindowRig(PortMap({box->path()}, false)), sim(std::move(box)) {
        form.Form_Load();
        form.show();
        choose("Com 1");
        get<QPushButton>("Verbinden")->click();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form)) qFatal("the window does not become active");
        sentBefore = sim->received();
    }
    // What the box received since connecting.
    QString sent() const { return sim->received().mid(sentBefore.size()); }
    bool waitSent(const QString& bytes) const { return sim->waitReceived(sentBefore + bytes); }
    QString display() { return form.display().text(); }
};
