#include "closeontermination.h"

#include "cli/terminationsignals.h"

#include <QCoreApplication>
#include <QWidget>

void closeOnTermination(TerminationSignals& termination, QWidget& window) {
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, [&window] {
        window.close();
        QCoreApplication::exit(0);
    });
}
