#pragma once

class QWidget;
class TerminationSignals;

// When termination is requested, closes the window as its close button does and ends every
// event loop, also that of an open message box; a wait ends as the window closes.
void closeOnTermination(TerminationSignals& termination, QWidget& window);
