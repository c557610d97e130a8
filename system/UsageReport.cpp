/*
 * Keeps the process's current reporter as a plain pointer it does not own and answers with a
 * discarding reporter while that pointer is null, so callers need no null check.
 */
#include "system/UsageReport.h"

namespace {

class DiscardingReporter : public UsageReporter {
public:
    void AddEventValue(const QString&, const QString&, const QString&) override {}
    void WriteSessionReport() override {}
};

UsageReporter*& ReporterSlot() {
    static UsageReporter* reporter = nullptr;
    return reporter;
}

}  // namespace

UsageReporter::~UsageReporter() = default;

UsageReporter& CurrentUsageReporter() {
    static DiscardingReporter discarding;
    UsageReporter* reporter = ReporterSlot();
    return reporter != nullptr ? *reporter : discarding;
}

void SetUsageReporter(UsageReporter* reporter) {
    ReporterSlot() = reporter;
}
