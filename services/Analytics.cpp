#include "services/Analytics.h"

Analytics& Analytics::Instance() {
    static Analytics analytics;
    return analytics;
}

void Analytics::AddEventValue(const QString& event, const QString& key, const QString& value) {
    current_.append(Value{event, key, value});
}

void Analytics::WriteSessionReport() {
    if (!IsActive() || current_.isEmpty()) {
        return;
    }
    current_.clear();
}

void Analytics::FlushAtExit() {
    WriteSessionReport();
}
