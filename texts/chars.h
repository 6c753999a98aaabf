#pragma once

#include <QChar>

// The two characters that end lines: on the line to the box, in the receive display, and in
// message texts, where a CR breaks the line.
inline constexpr QChar CR{13};
inline constexpr QChar LF{10};
