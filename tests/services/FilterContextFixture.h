#pragma once
// A test with a filter context over a scripted image source, a clean store and settings tree and
// empty usage counters. Host is the image source's type.

#include <QDir>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "system/UsageValues.h"

// Colours pass through the image source unchanged.
class IdentityHost : public FakeHostAdapter {
public:
    void ConvertColor(int, const HostColor& in, int, HostColor& out) override { out = in; }
};

template <class Host = FakeHostAdapter>
class FilterContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServicesState();
        QDir(ServicesRoot() + "/home/Velmora").removeRecursively();
        host.hostKind = 1;
        context = CreateGeneralFilter(&host, 0);
        UsageCounters().clear();
    }
    void TearDown() override { DestroyGeneralFilter(context); }

    Host host;
    IGeneralFilter* context = nullptr;
};
