#pragma once

#include <QString>
#include <QStringList>

// Why a search path entry lets a user other than the program's own choose a library the
// program loads: an empty entry or a relative one (both are the current folder, or a folder
// below it, to the loader), or a folder, or one on the way to it, that every user may write
// into. programFolder is what $ORIGIN stands for. Empty when it does not.
QString runPathFault(const QString& entry, const QString& programFolder);

// What is wrong with the folders a program's dynamic loader searches first for the libraries
// the program needs, as the program itself names them (its RUNPATH, or the older RPATH, read
// with readelf): each entry's fault, or that readelf could not read the program. Empty when
// nothing is.
QStringList runPathFaults(const QString& program);
