/*
 * Prepares the process before the first model test, with Qt test-mode paths, the C locale, a
 * temporary data folder and one shared filter, which TestFilter and TestDataRoot then hand to the
 * tests.
 */
#include "ModelTestSupport.h"

#include <QStandardPaths>

#include "model/FilterFactory.h"

namespace {

class ModelEnvironment : public testing::Environment {
public:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::C));  // user-interface language "en-us"
        Root();
        qputenv("EMULSOR_DATA_DIR", Root().path().toUtf8());
        Filter();
    }

    static QTemporaryDir& Root() {
        static QTemporaryDir dir;
        return dir;
    }

    static std::shared_ptr<::Filter>& Filter() {
        static std::shared_ptr<::Filter> filter = CreateFilter(0);
        return filter;
    }
};

// Registered during static initialization, before the tests run; googletest owns the object and
// deletes it.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ModelEnvironment);

}  // namespace

std::shared_ptr<Filter> TestFilter() {
    return ModelEnvironment::Filter();
}

QString TestDataRoot() {
    return ModelEnvironment::Root().path();
}
