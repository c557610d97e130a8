// The process-wide set-up of the imaging tests: an application object for the pyramid's queued
// signals and temporary preference folders.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "imaging/ThreadCount.h"
#include "support/TestSupport.h"

namespace {

class ImagingEnvironment : public testing::Environment {
public:
    void SetUp() override {
        UseTemporaryPreferences();
        static int argc = 1;
        static char name[] = "test_imaging";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override {
        SetIdealThreadCount(0);
        app_.reset();
    }

private:
    std::unique_ptr<QCoreApplication> app_;
};

testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new ImagingEnvironment);

}  // namespace
