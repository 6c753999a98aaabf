#pragma once

#include <QString>
#include <cstdint>

// The port number a text names: the number at its first digit, 0 when there is no digit or
// the number does not fit a 16-bit integer.
int16_t MakeComNum(const QString& ComText);
