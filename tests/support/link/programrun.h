#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program run to its end (in workingDirectory when one is given), and what it left: its exit
// code (-1 when it crashed or had to be killed after the time limit) and what it printed.
struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun
runProgram(const QString& program, const QStringList& args,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           int timeoutMs = 30000, const QString& workingDirectory = QString());
