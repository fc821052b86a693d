// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The preferences store: its file on disk, writes that keep their order, failures that change nothing, and the
// platform's native settings as the host registers them (no file of its own).
#include "support/task_helpers.h"

#include "core/errors.h"
#include "platform/settings_preferences.h"
#include "platform/standard_app_directories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lorevane;

namespace {

class SettingsPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
};

TEST_F(SettingsPreferencesTest, TheFileKeepsItsFormatAndANewInstanceReadsWhatWasWritten)
{
    const QString list = QStringLiteral(R"([{"content_code":"EB0001","title":"Ä, \"quoted\""}])");
    {
        SettingsPreferences prefs(file);
        test::await(prefs.setString(QStringLiteral("downloaded_books_data"), list));
        EXPECT_EQ(prefs.getString(QStringLiteral("downloaded_books_data")), list);
    }
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("lorevane.downloaded_books_data="));
    EXPECT_EQ(SettingsPreferences(file).getString(QStringLiteral("downloaded_books_data")), list);
    // Only the writer's own files: no temporary or lock file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("prefs.ini")});

    SettingsPreferences prefs(file);
    test::await(prefs.remove(QStringLiteral("downloaded_books_data")));
    test::await(prefs.remove(QStringLiteral("never_written")));
    EXPECT_EQ(prefs.getString(QStringLiteral("downloaded_books_data")), std::nullopt);
    EXPECT_EQ(SettingsPreferences(file).getString(QStringLiteral("downloaded_books_data")), std::nullopt);
}

TEST_F(SettingsPreferencesTest, WritesStartedTogetherReachTheFileInOrder)
{
    SettingsPreferences prefs(file);
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 20; ++i)
        writes.push_back(prefs.setString(QStringLiteral("k"), QString::number(i)));
    writes.push_back(prefs.remove(QStringLiteral("gone")));
    writes.push_back(prefs.setString(QStringLiteral("k"), QStringLiteral("last")));
    for (auto& w : writes)
        test::await(std::move(w));
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("last"));
    EXPECT_EQ(SettingsPreferences(file).getString(QStringLiteral("k")), QStringLiteral("last"));
}

TEST_F(SettingsPreferencesTest, AWriteThatCannotReachTheDiskFailsAndChangesNothing)
{
    // Its directory is a plain file: nothing can be created there, not even by root.
    QFile blocker(dir.filePath(QStringLiteral("not-a-directory")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsPreferences prefs(dir.filePath(QStringLiteral("not-a-directory/prefs.ini")));
    EXPECT_THROW(test::await(prefs.setString(QStringLiteral("k"), QStringLiteral("v"))), PlatformException);
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), std::nullopt) << "the cache follows the file";
}

// The host names its application but no organisation; writes must still land and survive a new handle.
TEST(SettingsPreferencesNative, KeepsValuesAcrossHandlesWithoutAnOrganisationName)
{
    ASSERT_TRUE(QCoreApplication::organizationName().isEmpty());
    const QString key = QStringLiteral("settings_preferences_test");
    {
        SettingsPreferences prefs;
        ASSERT_NO_THROW(test::await(prefs.setString(key, QStringLiteral("[{\"content_code\":\"A\"}]"))));
        EXPECT_EQ(prefs.getString(key), QStringLiteral("[{\"content_code\":\"A\"}]"));
    }
    {
        SettingsPreferences again;
        EXPECT_EQ(again.getString(key), QStringLiteral("[{\"content_code\":\"A\"}]"));
        ASSERT_NO_THROW(test::await(again.remove(key)));
        EXPECT_EQ(again.getString(key), std::nullopt);
    }
    SettingsPreferences afterRemoval;
    EXPECT_EQ(afterRemoval.getString(key), std::nullopt);
}

// The reader's lists and books are nobody else's: the settings file and directory, and the data directory, are
// private to the user whatever the umask.
TEST(PrivateFiles, SettingsAndDataAreTheReadersAlone)
{
    const auto openToOthers = [](const QString& path) {
        return (QFileInfo(path).permissions() &
                (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                 QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)) != 0;
    };
    const mode_t before = umask(022);
    const QString key = QStringLiteral("private_files_test");
    SettingsPreferences prefs;
    ASSERT_NO_THROW(test::await(prefs.setString(key, QStringLiteral("[]"))));
    const QString settingsFile =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::applicationName(),
                  QCoreApplication::applicationName())
            .fileName();
    ASSERT_TRUE(QFileInfo(settingsFile).isFile()) << settingsFile.toStdString();
    EXPECT_FALSE(openToOthers(settingsFile)) << settingsFile.toStdString();
    EXPECT_FALSE(openToOthers(QFileInfo(settingsFile).absolutePath()));
    test::await(prefs.remove(key));

    StandardAppDirectories dirs;
    const QString data = dirs.documentsDirectory();
    EXPECT_FALSE(openToOthers(data)) << data.toStdString();
    umask(before);
}

} // namespace
