// The preferences store on the platform's native settings, as the host registers it (no file of its own).
#include "platform/settings_preferences.h"

#include "support/task_helpers.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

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

} // namespace
