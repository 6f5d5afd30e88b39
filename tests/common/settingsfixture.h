#pragma once

#include "iqsettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testutil {

// Points the settings at a fresh home folder in a temporary directory for one test: the
// per-user store, the Pictures folder and the working directory (and so "Settings.ini")
// all live below it. The environment and the working directory are restored afterwards.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_savedCwd = QDir::currentPath();
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        QDir(m_home.path()).mkpath(QStringLiteral("Pictures"));
        QDir(m_home.path()).mkpath(QStringLiteral("work"));
        QDir::setCurrent(workDir());
        IQSettings::reopen();
    }

    void TearDown() override
    {
        IQSettings::reopen();
        QDir::setCurrent(m_savedCwd);
        for (const Saved &saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

    QString homeDir() const { return m_home.path(); }
    QString picturesDir() const { return m_home.path() + QStringLiteral("/Pictures"); }
    // The working directory during the test.
    QString workDir() const { return m_home.path() + QStringLiteral("/work"); }

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };

    QTemporaryDir m_home;
    QString m_savedCwd;
    QList<Saved> m_saved;
};

} // namespace testutil
