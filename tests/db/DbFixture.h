#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <clocale>
#include <string>

#include "TestDatabases.h"
#include "db/DataModule.h"

// A fresh administrative and collection database on the embedded engine, and the window's
// DataModule pointed at them (not yet connected).
class DbFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_adminPath = testdb::createAdminDatabase(m_dir.path());
        m_collectionPath = testdb::createCollectionDatabase(m_dir.path());
    }

    // Fixture rows go in through isql before our connections attach: an embedded database
    // file belongs to one process at a time.
    void seedAdmin(const QString& script) { testdb::runIsql(m_adminPath, script + "\nCOMMIT;\n"); }
    void seedCollection(const QString& script) {
        testdb::runIsql(m_collectionPath, script + "\nCOMMIT;\n");
    }

    DataModule& dm() {
        if (!m_dm) {
            m_dm = std::make_unique<DataModule>();
            m_dm->BaseOrvalen.setDatabaseName(m_adminPath);
            m_dm->BaseDadosColeta.setDatabaseName(m_collectionPath);
        }
        return *m_dm;
    }
    // Closes (committing) and forgets the DataModule, so isql can look at the files.
    void closeAll() { m_dm.reset(); }

    QTemporaryDir m_dir;
    QString m_adminPath;
    QString m_collectionPath;
    std::unique_ptr<DataModule> m_dm;
};

// The station's locale for the rest of a test, then the one the test program started with.
class LocaleScope {
  public:
    explicit LocaleScope(const char* locale) : m_saved(std::setlocale(LC_ALL, nullptr)) {
        std::setlocale(LC_ALL, locale);
    }
    ~LocaleScope() { std::setlocale(LC_ALL, m_saved.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

  private:
    std::string m_saved;
};
