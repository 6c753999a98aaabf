#include "csvrecorder.h"

#include "measure/csvformat.h"
#include "measure/linesink.h"
#include "measure/reading.h"
#include "measure/readingstore.h"

bool CsvRecorder::writeHeader() {
    return write(Csv::byteOrderMark() + Csv::header());
}

bool CsvRecorder::record(const Reading& reading, Verdict verdict) {
    return write(Csv::row(reading, verdict));
}

bool CsvRecorder::recordAll(const ReadingStore& store) {
    for (qsizetype i = 0; i < store.size(); ++i)
        if (!record(store.at(i), store.verdictAt(i))) return false;
    return true;
}

bool CsvRecorder::write(const QByteArray& line) {
    if (m_failed) return false;
    if (m_sink.writeLine(line)) return true;
    m_failed = true;
    if (m_onFailure) m_onFailure(m_sink.errorString());
    return false;
}
